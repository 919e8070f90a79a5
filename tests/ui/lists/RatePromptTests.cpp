#include <gtest/gtest.h>

#include "ListsHarness.h"
#include "host/platform/Prefs.h"
#include "host/scene/Image.h"
#include "ui/rate/RateAppController.h"

namespace orbilan::test {
namespace {

// The rate prompt in the app's canvas, on the virtual clock: the "RateApp" element switched on as a completed
// run does, frames of frame time, the preference file read back.
class RatePrompt : public ::testing::Test {
protected:
    void SetUp() override { app.SignedInWithoutService(); }

    void RunCompleted() {
        app.Canvas().GetElement().Find(RateAppController::ELEMENT_NAME)->SetActive(true);
        app.Frame();
    }
    std::optional<int> Stored() {
        host::Prefs file(app.Preferences().Path(), app.GetLog());
        if (!file.HasKey(RateAppState::RATED_APP_KEY)) return std::nullopt;
        return file.GetInt(RateAppState::RATED_APP_KEY);
    }
    RateAppAndroidController& PopUp() {
        host::Element* p = app.Canvas().GetCurrentPopUp();
        if (!p || p->Name() != RateAppController::POPUP_NAME) throw std::runtime_error("the rate prompt is not open");
        return *p->GetComponent<RateAppAndroidController>();
    }
    void TapStar(int i) { app.Tap("Popups/RatePopUp/Card/Dialog/Star" + std::to_string(i)); }
    bool StarOn(int i) {
        return PopUp().starImages[static_cast<size_t>(i)]->color.r == RateAppAndroidController::startColorOn.r;
    }

    ListsHarness app;
};

TEST_F(RatePrompt, OpensAfterTheTimerAndTheBackKeyClosesItForGood) {
    RunCompleted();
    app.Run(149.0, 0.5);
    EXPECT_EQ(app.PopUpName(), "");
    app.Run(1.5, 0.5);
    ASSERT_EQ(app.PopUpName(), "RatePopUp");
    EXPECT_TRUE(app.Captured().Contains("Has to rate app in a minute"));

    app.Back();
    EXPECT_EQ(app.PopUpName(), "");
    EXPECT_EQ(Stored(), 1) << "closing keeps never-ask at once";
    app.Run(300.0, 0.5);
    EXPECT_EQ(app.PopUpName(), "");
}

// On a still screen the window's loop sleeps between frames, up to a second at a time; the sleeps are left out
// of the frames' deltas but count towards the 150 seconds.
TEST_F(RatePrompt, TheTimerCountsTheTimeTheLoopSlept) {
    RunCompleted();
    for (int i = 0; i < 147; ++i) {  // 149.45 s with the frames
        app.GetEngine().Async().AdvanceTime(1.0);
        app.Frame(1.0 / 60);
    }
    EXPECT_EQ(app.PopUpName(), "");
    for (int i = 0; i < 2; ++i) {
        app.GetEngine().Async().AdvanceTime(1.0);
        app.Frame(1.0 / 60);
    }
    EXPECT_EQ(app.PopUpName(), "RatePopUp");
}

TEST_F(RatePrompt, AnErrorOpenWhenTheTimerEndsDelaysThePromptUntilItCloses) {
    RunCompleted();
    app.Canvas().OpenPopUp("ErrorUI");
    app.Run(200.0, 0.5);
    EXPECT_EQ(app.PopUpName(), "ErrorUI");
    app.Canvas().ClosePopUp();
    app.Frame();
    EXPECT_EQ(app.PopUpName(), "RatePopUp");
}

TEST_F(RatePrompt, GoingToTheBackgroundSavesTheStateOnlyOnceItWasRead) {
    app.Device().NotifyPause(true);
    app.Device().NotifyPause(false);
    EXPECT_FALSE(Stored()) << "nothing read yet, nothing to save";
    RunCompleted();
    app.Device().NotifyPause(true);
    EXPECT_EQ(Stored(), 1) << "the installation's first save";
    app.Device().NotifyPause(false);
    app.Run(151.0, 0.5);
    EXPECT_EQ(app.PopUpName(), "RatePopUp") << "yet this run still asks";
}

TEST_F(RatePrompt, TheStarsChooseThePanelAndTheStoreOpensTheAppsPage) {
    RunCompleted();
    app.Run(151.0, 0.5);
    ASSERT_EQ(app.PopUpName(), "RatePopUp");
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(StarOn(i));

    TapStar(0);
    EXPECT_TRUE(StarOn(0));
    TapStar(0);
    EXPECT_FALSE(StarOn(0)) << "the first star turns off again";
    TapStar(2);
    EXPECT_TRUE(StarOn(2));
    EXPECT_FALSE(StarOn(3));
    app.Tap("Popups/RatePopUp/Card/Dialog/Rate");
    EXPECT_TRUE(PopUp().badRateUI->ActiveSelf());
    EXPECT_FALSE(PopUp().rateDialogUI->ActiveSelf());
    app.Tap("Popups/RatePopUp/Card/Bad/Close");
    EXPECT_EQ(app.PopUpName(), "");

    // A fresh prompt, as in the next installation: four stars lead to the store.
    app.Canvas().OpenPopUp("RatePopUp");
    app.Frame();
    TapStar(3);
    app.Tap("Popups/RatePopUp/Card/Dialog/Rate");
    ASSERT_TRUE(PopUp().goodRateUI->ActiveSelf());
    app.Tap("Popups/RatePopUp/Card/Good/Store");
    ASSERT_EQ(app.Device().OpenedUrls().size(), 1u);
    EXPECT_EQ(app.Device().OpenedUrls()[0],
              std::string(RateAppAndroidController::DEFAULT_STORE_DETAILS) + "?id=" + app.Device().packageIdentifier);
    EXPECT_EQ(app.PopUpName(), "RatePopUp") << "the pop-up stays open";
}

}  // namespace
}  // namespace orbilan::test
