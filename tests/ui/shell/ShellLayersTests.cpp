/*
 * Drives the shell's canvas and checks what sits in its layers: one body under Main/Body, a stack
 * of screens under NextBody, one pop-up at a time under Popups, and beside them the footer and the
 * loading indicator. A test acts through canvas calls or taps on a fresh harness, and steps frames
 * where the outcome depends on an animation or on deferred destruction. Results are read both from
 * the canvas getters and from the element tree by path.
 */
#include <gtest/gtest.h>

#include "host/scene/Image.h"
#include "ui/shell/FooterController.h"
#include "ui/shell/LoadingFixedController.h"
#include "ui/shell/NextBodyBehaviour.h"
#include "ShellFixture.h"

namespace orbilan::test {
namespace {

using host::Element;

class ShellLayers : public ::testing::Test {
protected:
    ShellHarness app;
    // Bound to the harness above, so it must stay declared after it: members are initialised in
    // declaration order.
    CanvasController& canvas = app.Canvas();

    // Puts the shell in its signed-in state by hand, with the dashboard body and the footer on; no
    // sign-in is sent.
    void SignedIn() {
        canvas.LoadBodyUI("AnalysisUI");
        canvas.ShowFooter(true);
        app.Frame();
    }
};

TEST_F(ShellLayers, StartsOnTheSignInBodyWithoutFooterOrIndicator) {
    EXPECT_EQ(app.BodyName(), "LoginUI");
    EXPECT_EQ(canvas.GetCurrentBodyUI()->Parent(), &app.Require("Main/Body"));
    EXPECT_FALSE(app.Require("Main/Footer").ActiveSelf());
    EXPECT_FALSE(canvas.LoadingFixed().IsShown());
    EXPECT_EQ(canvas.NextBodiesCount(), 0);
    EXPECT_EQ(canvas.GetCurrentNextBodyUI(), nullptr);
    EXPECT_EQ(canvas.GetCurrentPopUp(), nullptr);
}

TEST_F(ShellLayers, LoadingTheCurrentBodyAgainKeepsStackAndPopUp) {
    canvas.PushNextBodyUI("TermsConditionsUI");
    canvas.OpenPopUp("ErrorUI");
    // Kept as a pointer, since the name alone would not tell a kept body from a rebuilt one.
    Element* body = canvas.GetCurrentBodyUI();
    canvas.LoadBodyUI("LoginUI");
    EXPECT_EQ(canvas.GetCurrentBodyUI(), body);
    EXPECT_EQ(canvas.NextBodiesCount(), 1);
    EXPECT_EQ(app.PopUpName(), "ErrorUI");
}

TEST_F(ShellLayers, AnotherBodyTearsDownStackPopUpAndIndicator) {
    SignedIn();
    // Shown after the dashboard has loaded, because loading that body sets the indicator itself;
    // the check below then proves that the next body change hid it.
    canvas.LoadingFixed().Show(true);
    canvas.PushNextBodyUI("SettingsUI");
    canvas.PushNextBodyUI("TermsConditionsUI");
    canvas.OpenPopUp("LoadingScreenUI");
    app.Frame();

    canvas.LoadBodyUI("MyStoriesUI");
    EXPECT_EQ(app.BodyName(), "MyStoriesUI");
    EXPECT_EQ(canvas.NextBodiesCount(), 0);
    EXPECT_EQ(canvas.GetCurrentPopUp(), nullptr);
    EXPECT_FALSE(canvas.LoadingFixed().IsShown());
    // Input to "Main" comes back even though the stacked screens never finished opening.
    EXPECT_TRUE(canvas.IsMainInteractable());
    // Destroyed elements leave the tree at the end of a frame, so children are counted only after
    // one, while the getters above answer at once.
    app.Frame();
    EXPECT_EQ(app.Require("NextBody").ChildCount(), 0u);
    EXPECT_EQ(app.Require("Popups").ChildCount(), 0u);
    EXPECT_EQ(app.Require("Main/Body").ChildCount(), 1u);
}

TEST_F(ShellLayers, DashboardShowsTheIndicatorOnlyWhileARunIsUnfinished) {
    struct Case {
        int stepsDone;
        bool shown;
    };
    // A run is finished at five steps: after four the dashboard still shows the indicator, after
    // the fifth it does not.
    for (const Case c : {Case{0, true}, Case{4, true}, Case{5, false}}) {
        // Makes the AnalysisUI load below a real change. From the second round on the dashboard is
        // still up, and loading the current body again does nothing.
        canvas.LoadBodyUI("LoginUI");
        auto& indicator = canvas.LoadingFixed();
        indicator.InitSteps();
        for (int i = 0; i < c.stepsDone; ++i) indicator.ToNextStep();
        canvas.LoadBodyUI("AnalysisUI");
        EXPECT_EQ(indicator.IsShown(), c.shown) << c.stepsDone << " steps done";
    }
}

TEST_F(ShellLayers, PushedScreensStackAndBlockMainUntilOpen) {
    canvas.PushNextBodyUI("OtherUserUI");
    EXPECT_FALSE(canvas.IsMainInteractable());
    app.Settle();
    EXPECT_TRUE(canvas.IsMainInteractable());
    // Pushing a name twice gives two instances, unlike LoadBodyUI and OpenPopUp, which keep the
    // element that is already there.
    canvas.PushNextBodyUI("OtherUserUI");
    ASSERT_EQ(canvas.NextBodiesCount(), 2);
    Element* first = app.Require("NextBody").Children()[0].get();
    Element* second = canvas.GetCurrentNextBodyUI();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Name(), "OtherUserUI");
    EXPECT_EQ(second->Name(), "OtherUserUI");

    // Popped without settling, so its opening has not finished and the pop itself has to give
    // input back to Main.
    canvas.PopNextBodyUI();
    EXPECT_EQ(canvas.GetCurrentNextBodyUI(), first);
    EXPECT_TRUE(second->IsDestroyed());
    EXPECT_TRUE(canvas.IsMainInteractable());
}

TEST_F(ShellLayers, PopUpOfAnotherNameReplacesTheSameNameKeeps) {
    canvas.OpenPopUp("LoadingScreenUI");
    Element* loading = canvas.GetCurrentPopUp();
    canvas.OpenPopUp("ErrorUI");
    EXPECT_TRUE(loading->IsDestroyed());
    EXPECT_EQ(app.PopUpName(), "ErrorUI");

    canvas.SetErrorPopUpText("first");
    Element* error = canvas.GetCurrentPopUp();
    canvas.OpenPopUp("ErrorUI");
    // Reopening the same name and repeating the text must keep both the element and its message.
    canvas.SetErrorPopUpText("first");
    EXPECT_EQ(canvas.GetCurrentPopUp(), error);
    app.Frame();
    EXPECT_EQ(app.TextAt("Popups/ErrorUI/Card/Message"), "first");

    canvas.ClosePopUp();
    EXPECT_EQ(canvas.GetCurrentPopUp(), nullptr);
    canvas.ClosePopUp();  // closing nothing is harmless
}

TEST_F(ShellLayers, ErrorTextGoesOnlyToAnErrorPopUp) {
    canvas.SetErrorPopUpText("nowhere");  // no pop-up: nothing happens
    canvas.OpenPopUp("LoadingScreenUI");
    canvas.SetErrorPopUpText("not an error pop-up");
    app.Frame();
    EXPECT_EQ(app.TextAt("Popups/LoadingScreenUI/Card/Label"), app.Localization().GetLocalizedValue("LOADINGSCREEN_UI.LOADING"));
}

TEST_F(ShellLayers, AMissingTemplateFailsLoudlyAndNamesIt) {
    // A try block rather than EXPECT_THROW, because the message is checked too: it has to carry
    // the whole template path.
    try {
        canvas.PushNextBodyUI("NoSuchUI");
        FAIL() << "expected a template error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("UIPrefabs/NextBodies/NoSuchUI"), std::string::npos) << e.what();
    }
    // A failed push must leave no half-made entry on the stack.
    EXPECT_EQ(canvas.NextBodiesCount(), 0);
}

TEST_F(ShellLayers, FooterTabsLoadTheirBodiesAndMarkTheSelection) {
    SignedIn();
    auto* footer = app.Require("Main/Footer").GetComponent<FooterController>();
    // Collects the opacity of the three tab icons: 1.0 marks the selected tab, 0.5 the others.
    auto alphas = [&] {
        std::vector<float> a;
        for (int i = 0; i < 3; ++i)
            a.push_back(app.Require("Main/Footer/Tab" + std::to_string(i) + "/Icon").GetComponent<host::Image>()->Alpha());
        return a;
    };
    EXPECT_EQ(alphas(), (std::vector<float>{1.0f, 0.5f, 0.5f}));

    app.Tap("Main/Footer/Tab2");
    EXPECT_EQ(app.BodyName(), "StoriesUI");
    EXPECT_EQ(footer->CurrentId(), 2);
    EXPECT_EQ(alphas(), (std::vector<float>{0.5f, 0.5f, 1.0f}));

    app.Tap("Main/Footer/Tab1");
    EXPECT_EQ(app.BodyName(), "MyStoriesUI");
    Element* stories = canvas.GetCurrentBodyUI();
    app.Tap("Main/Footer/Tab1");  // the selected tab does nothing
    EXPECT_EQ(canvas.GetCurrentBodyUI(), stories);

    app.Tap("Main/Footer/Tab0");
    EXPECT_EQ(app.BodyName(), "AnalysisUI");
    EXPECT_EQ(alphas(), (std::vector<float>{1.0f, 0.5f, 0.5f}));
}

TEST_F(ShellLayers, ResetAppRebuildsEveryScreenWithADashboard) {
    SignedIn();
    Element* oldDashboard = canvas.GetCurrentBodyUI();
    canvas.PushNextBodyUI("SettingsUI");
    canvas.OpenPopUp("ErrorUI");
    canvas.ResetApp();
    // Asked before the test steps another frame, since the end of a frame completes the
    // destruction of elements.
    EXPECT_TRUE(oldDashboard->IsDestroyed());
    EXPECT_EQ(app.BodyName(), "AnalysisUI");
    EXPECT_NE(canvas.GetCurrentBodyUI(), oldDashboard);
    EXPECT_EQ(canvas.NextBodiesCount(), 0);
    EXPECT_EQ(canvas.GetCurrentPopUp(), nullptr);
}

TEST_F(ShellLayers, ClosingAnimationPopsTheScreenThatClosedEvenUnderANewerOne) {
    canvas.PushNextBodyUI("TermsConditionsUI");
    app.Settle();
    Element* terms = canvas.GetCurrentNextBodyUI();
    // The click starts the closing clip instead of popping at once, and Main stays blocked while
    // the clip plays.
    terms->GetComponentInChildren<NextBodyBehaviour>()->ClickBackImage();
    app.Frame();
    EXPECT_FALSE(canvas.IsMainInteractable());  // the closing clip started
    // Pushed while the terms screen is still closing. The end of the clip must remove the screen
    // it belongs to and not the top one, so of the two entries the privacy screen remains.
    canvas.PushNextBodyUI("PrivacyPolicyUI");
    Element* privacy = canvas.GetCurrentNextBodyUI();
    app.Settle();
    EXPECT_EQ(canvas.NextBodiesCount(), 1);
    EXPECT_EQ(canvas.GetCurrentNextBodyUI(), privacy);
    EXPECT_TRUE(app.Captured().Contains("AnimEndClose TermsConditionsUI"));
}

}  // namespace
}  // namespace orbilan::test
