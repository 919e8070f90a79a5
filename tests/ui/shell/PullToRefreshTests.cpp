/*
 * Drives the dashboard's pull-to-refresh gesture and the progress indicator with a simulated
 * finger and a virtual clock. A pull moves the top edge of the body; releasing it far enough down
 * asks for an analysis and rests the body below its header, while a lock, a run in progress or a
 * covering layer prevents that. The tests play the part of the run themselves by reporting steps
 * to the indicator, and the last step starts the three-minute lock. Offsets are in canvas units,
 * negative downwards.
 */
#include <string>

#include <gtest/gtest.h>

#include "host/scene/Image.h"
#include "host/scene/LayoutGroup.h"
#include "host/scene/ScrollRect.h"
#include "ui/shell/LoadingFixedController.h"
#include "ShellFixture.h"

namespace orbilan::test {
namespace {

class PullToRefresh : public ::testing::Test {
protected:
    // Derived fixtures pass another screen size. The canvas is 600 units wide, so at the default
    // size one pixel is one unit.
    explicit PullToRefresh(int w = 600, int h = 1200) : app(w, h) {}

    void SetUp() override {
        canvas.LoadBodyUI("AnalysisUI");
        canvas.ShowFooter(true);
        // No run yet: the indicator hides itself at its first frame.
        app.Frame();
        ASSERT_FALSE(canvas.LoadingFixed().IsShown());
    }

    float Top() { return canvas.GetCurrentBodyUI()->Rect().OffsetMax().y; }
    float TopX() { return canvas.GetCurrentBodyUI()->Rect().OffsetMax().x; }
    std::string Header() { return app.TextAt("Main/Body/AnalysisUI/HeaderLoading/PercentText"); }
    std::string Text(const char* key) { return app.Localization().GetLocalizedValue(key); }
    // Takes a run from its first step past its last without waiting, which locks the refresh and
    // starts the countdown.
    void FinishRun() {
        auto& indicator = canvas.LoadingFixed();
        indicator.InitSteps();
        indicator.SetActive(true);
        for (int i = 0; i < LoadingFixedController::STEP_MAX; ++i) indicator.ToNextStep();
    }
    // Finger down on the dashboard and moved down by `units`, still held.
    void Hold(float units, int steps = 10) {
        // Hold(150) goes from y 700 to 550 in ten moves of 15 units with a frame after each. A
        // negative value moves the finger up.
        const host::Vector2 from{300, 700};
        app.Down(from);
        app.Frame();
        for (int i = 1; i <= steps; ++i) {
            app.Move({from.x, from.y - units * static_cast<float>(i) / static_cast<float>(steps)});
            app.Frame();
        }
    }
    void Release() {
        // The finger lifts at y 100 wherever Hold left it. The outcome has to follow the last
        // move: after Hold(100) the lift is 600 units below the start, yet no run may begin.
        app.Up({300, 100});
        app.Frame();
    }

    ShellHarness app;
    // Refers into app, so it must stay declared after it.
    CanvasController& canvas = app.Canvas();
};

TEST_F(PullToRefresh, PastTheThresholdStartsARunAndRestsAtTheHeader) {
    Hold(150);
    // The threshold lies between this pull of 150 and the 100 that springs back in the next test.
    EXPECT_FLOAT_EQ(Top(), -150.0f);
    EXPECT_EQ(Header(), Text("REFRESH_UI.DROP"));
    Release();
    EXPECT_EQ(app.calls.analyses, 1);
    // The body does not return to 0 but stays 110 units down, where the header remains in view.
    EXPECT_FLOAT_EQ(Top(), -110.0f);
    EXPECT_FLOAT_EQ(TopX(), 0.0f);
    EXPECT_EQ(Header(), Text("REFRESH_UI.DRAG"));
    EXPECT_TRUE(canvas.LoadingFixed().IsShown());
    EXPECT_TRUE(canvas.IsMainInteractable());

    // The run reports its start; the indicator counts up from 0%.
    canvas.LoadingFixed().InitSteps();
    canvas.LoadingFixed().SetActive(true);
    app.Frame();
    EXPECT_EQ(app.TextAt("Main/LoadingFixedPanel/Percent"), "0%");
    // The indicator counts against thirty seconds, so 3 / 30 gives 10%.
    app.Run(3.0);
    EXPECT_EQ(app.TextAt("Main/LoadingFixedPanel/Percent"), "10%");
}

TEST_F(PullToRefresh, ShortOfTheThresholdSpringsBackAndStartsNothing) {
    Hold(100);
    EXPECT_FLOAT_EQ(Top(), -100.0f);
    EXPECT_EQ(Header(), Text("REFRESH_UI.DRAG"));
    Release();
    EXPECT_FLOAT_EQ(Top(), 0.0f);
    EXPECT_EQ(app.calls.analyses, 0);
    EXPECT_FALSE(canvas.LoadingFixed().IsShown());
}

TEST_F(PullToRefresh, TheDragStopsAtItsLimit) {
    Hold(400);
    // A pull of 400 is held at 300 and still counts as a refresh on release.
    EXPECT_FLOAT_EQ(Top(), -300.0f);
    Release();
    EXPECT_EQ(app.calls.analyses, 1);
}

TEST_F(PullToRefresh, WhileLockedThePullStopsAtTheHeaderShowsTheCountdownAndSpringsBack) {
    FinishRun();
    EXPECT_FALSE(canvas.CanUpdateData());
    // The lock lasts 180 seconds and the text changes on whole seconds. At 1.5 seconds one tick
    // has passed: 179 seconds, or 02:59.
    app.Run(1.5);
    const std::string countdown = Header();
    EXPECT_EQ(countdown, Text("REFRESH_UI.WAIT_REFRESH") + "02:59");
    Hold(200);
    EXPECT_FLOAT_EQ(Top(), -110.0f);
    // The pull goes as far as the header but must not promise a refresh, so the drop hint stays
    // away.
    EXPECT_NE(Header(), Text("REFRESH_UI.DROP"));
    Release();
    EXPECT_FLOAT_EQ(Top(), 0.0f);
    EXPECT_EQ(app.calls.analyses, 0);
}

// Same stop at 110 as under the lock, but here the cause is the active indicator; no run has
// finished yet.
TEST_F(PullToRefresh, ARunInProgressBlocksTheRefreshDrag) {
    canvas.LoadingFixed().InitSteps();
    canvas.LoadingFixed().SetActive(true);
    canvas.LoadingFixed().Show(true);
    app.Frame();
    Hold(200);
    EXPECT_FLOAT_EQ(Top(), -110.0f);
    Release();
    EXPECT_EQ(app.calls.analyses, 0);
}

TEST_F(PullToRefresh, CountdownRunsFromTwoFiftyNineToTheDragHint) {
    FinishRun();
    // The first countdown text needs a tick, so right after the lock the header is blank.
    EXPECT_EQ(Header(), "");
    const std::string prefix = Text("REFRESH_UI.WAIT_REFRESH");
    ASSERT_FALSE(prefix.empty());
    struct Sample {
        double at;
        std::string text;
        bool unlocked;
    };
    double now = 0.0;
    // Samples sit half a second past a tick, away from the change itself. At 61.5 seconds, 180 -
    // 61 = 119 gives 01:59. The refresh unlocks at 00:00, one tick before the drag hint replaces
    // the countdown.
    for (const Sample& s : {Sample{1.5, prefix + "02:59", false}, Sample{2.5, prefix + "02:58", false},
                            Sample{61.5, prefix + "01:59", false}, Sample{179.5, prefix + "00:01", false},
                            Sample{180.5, prefix + "00:00", true}, Sample{181.5, Text("REFRESH_UI.DRAG"), true}}) {
        // Sample times count from the lock, while Run takes a duration, so only the difference
        // from the last sample is run.
        app.Run(s.at - now, 0.05);
        now = s.at;
        EXPECT_EQ(Header(), s.text) << "at " << s.at << " s";
        EXPECT_EQ(canvas.CanUpdateData(), s.unlocked) << "at " << s.at << " s";
    }
    Hold(150);
    Release();
    EXPECT_EQ(app.calls.analyses, 1);
}

TEST_F(PullToRefresh, ASecondLockRestartsTheCountdownInsteadOfRunningTwo) {
    FinishRun();
    app.Run(100.0, 0.05);
    FinishRun();
    // The first lock is now 200.5 seconds old and past its 180. The second has ticked 100 times,
    // which leaves 80 seconds, or 01:20.
    app.Run(100.5, 0.05);
    // The first countdown would have unlocked by now.
    EXPECT_FALSE(canvas.CanUpdateData());
    EXPECT_EQ(Header(), Text("REFRESH_UI.WAIT_REFRESH") + "01:20");
}

TEST_F(PullToRefresh, ShortTouchesReachTheButtonsLongOnesDoNot) {
    const std::string profile = "Main/Body/AnalysisUI/Content/Profile";
    const host::Vector2 at = app.Require(profile).WorldRect().Center();
    // The limit between a tap and a held touch lies somewhere between 0.1 and 0.35 seconds.
    for (const auto& [held, opens] : {std::pair{0.1, true}, std::pair{0.35, false}}) {
        app.Down(at);
        app.Run(held);
        app.Up(at);
        app.Frame();
        EXPECT_EQ(app.TopName() == "UserUI", opens) << "held " << held << " s";
        EXPECT_TRUE(canvas.IsMainInteractable());
        // Closes the screen the short touch opened, so the second pass presses the dashboard
        // again.
        if (canvas.NextBodiesCount() > 0) canvas.PopNextBodyUI();
        app.Frame();
    }
}

TEST_F(PullToRefresh, NoPullWhileAScreenOrPopUpCoversTheDashboard) {
    canvas.OpenPopUp("ToastUI");
    Hold(150);
    Release();
    canvas.ClosePopUp();
    canvas.PushNextBodyUI("SettingsUI");
    app.Settle();
    Hold(150);
    Release();
    // One check serves both pulls: neither the one under the pop-up nor the one under the stacked
    // screen may leave an offset or an analysis behind.
    EXPECT_FLOAT_EQ(Top(), 0.0f);
    EXPECT_EQ(app.calls.analyses, 0);
}

TEST_F(PullToRefresh, OtherBodiesEndTheGestureAndARebuiltDashboardGetsExactlyOne) {
    app.Tap("Main/Footer/Tab1");
    Hold(150);
    Release();
    EXPECT_EQ(app.calls.analyses, 0);

    // Back to the dashboard and rebuilt twice within one frame: one gesture must drive the new body.
    app.Tap("Main/Footer/Tab0");
    canvas.ResetApp();
    canvas.ResetApp();
    app.Frame();
    Hold(150);
    // The exact offset here and the count of one below are what would give away a second gesture
    // left on the body.
    EXPECT_FLOAT_EQ(Top(), -150.0f);
    Release();
    EXPECT_EQ(app.calls.analyses, 1);
    EXPECT_FLOAT_EQ(Top(), -110.0f);
}

class PullOnTallerCanvas : public PullToRefresh {
protected:
    PullOnTallerCanvas() : PullToRefresh(1536, 2048) {}
};

TEST_F(PullOnTallerCanvas, TheDashboardMayBePushedUpToOffsetMaxAndTheFingerIsFollowedInCanvasUnits) {
    // The canvas is 600 * 2048 / 1536 = 800 units high, and 918 - 800 leaves 118.
    EXPECT_FLOAT_EQ(canvas.OffsetMax(), 118.0f);
    EXPECT_TRUE(app.Captured().Contains(">>> offsetMax 800"));
    Hold(-300);  // upwards
    EXPECT_FLOAT_EQ(Top(), 118.0f);
    Release();
    Hold(60);
    // The second pull starts from the raised rest position: 118 - 60 = 58.
    EXPECT_NEAR(Top(), 58.0f, 0.01f);
    Release();
}

TEST(OffsetMax, FollowsTheScreensAspect) {
    struct Case {
        int w, h;
        float expected;
    };
    // The expected values follow 918 minus the canvas height, never below 0. 1000x1000 gives 918 -
    // 600 = 318, while 1080x1920 is about 1067 units high and gives 0.
    for (const Case c : {Case{1080, 1920, 0.0f}, Case{1536, 2048, 118.0f}, Case{600, 918, 0.0f}, Case{1200, 1600, 118.0f},
                         Case{1000, 1000, 318.0f}})
        EXPECT_FLOAT_EQ(CanvasController::ComputeOffsetMax(c.w, c.h), c.expected) << c.w << "x" << c.h;
}

// ---- The indicator on the virtual clock ----

class Indicator : public PullToRefresh {
protected:
    // Starts a run at step 1 with the panel shown; the frame lets the panel take up that state.
    void Begin() {
        auto& indicator = canvas.LoadingFixed();
        indicator.InitSteps();
        indicator.SetActive(true);
        indicator.Show(true);
        app.Frame();
    }
    std::string Percent() { return app.TextAt("Main/LoadingFixedPanel/Percent"); }
};

TEST_F(Indicator, ALongStepWaitsAtItsShareAndTheNextCountsOn) {
    Begin();
    app.Run(3.0);
    EXPECT_EQ(Percent(), "10%");
    app.Run(17.0);  // the first step takes 20 seconds
    // Twenty seconds would be 67%, but each step has a share of 20% and the count waits there
    // until the next step is reported.
    EXPECT_EQ(Percent(), "20%");
    canvas.LoadingFixed().ToNextStep();
    EXPECT_EQ(canvas.LoadingFixed().GetStep(), 2);
    app.Run(3.0);
    EXPECT_EQ(Percent(), "30%");
    // Three more calls lead to step 5, which starts at 80%. Twenty seconds would carry the count
    // beyond 100%, so the cap shows.
    for (int i = 0; i < 3; ++i) canvas.LoadingFixed().ToNextStep();
    app.Run(20.0);
    EXPECT_EQ(Percent(), "99%");  // never 100 before the end
    EXPECT_TRUE(canvas.LoadingFixed().IsShown());
    canvas.LoadingFixed().ToNextStep();
    EXPECT_EQ(canvas.LoadingFixed().GetStep(), 6);
    // The lock is set as soon as the last step is reported; the panel disappears only in the
    // following frame.
    EXPECT_FALSE(canvas.CanUpdateData());
    app.Frame();
    EXPECT_FALSE(canvas.LoadingFixed().IsShown());
}

TEST_F(Indicator, AFailedRunHidesItWithoutLocking) {
    Begin();
    canvas.LoadingFixed().ToNextStep();
    // Ending the run this way leaves the step at 2 and starts no countdown, so the user can
    // refresh again at once.
    canvas.LoadingFixed().SetActive(false);
    app.Frame();
    EXPECT_FALSE(canvas.LoadingFixed().IsShown());
    EXPECT_TRUE(canvas.CanUpdateData());
    EXPECT_EQ(canvas.LoadingFixed().GetStep(), 2);
}

TEST_F(PullToRefresh, APagerOnTheDashboardTakesSideSwipesAndLeavesThePullToTheDashboard) {
    // A page selector across the dashboard at y 500..700: three pages side by side.
    host::Element& strip = canvas.GetCurrentBodyUI()->AddChild("Selector");
    strip.Rect().anchorMin = strip.Rect().anchorMax = {0, 0};
    strip.Rect().pivot = {0, 0};
    strip.Rect().anchoredPosition = {0, 500};
    strip.Rect().sizeDelta = {600, 200};
    strip.AddComponent<host::Image>();
    auto& pager = strip.AddComponent<host::ScrollSnapRect>();
    host::Element& pages = strip.AddChild("Pages");
    pages.Rect().anchorMin = {0, 0};
    pages.Rect().anchorMax = {0, 1};
    pages.Rect().pivot = {0, 0.5f};
    pages.Rect().sizeDelta = {};
    pages.AddComponent<host::HorizontalLayoutGroup>();
    for (int i = 0; i < 3; ++i) pages.AddChild("Page").Rect().sizeDelta = {600, 0};
    pager.content = &pages;
    // Lets the layout place the pages before a finger touches them.
    app.Frames(2);

    // A side swipe, slanted a little: the page turns, the dashboard comes back to rest and nothing starts.
    app.Down({500, 600});
    app.Frame();
    // Six moves of 60 to the left and 5 down end at {140, 570}: 360 units sideways against 30
    // downwards.
    for (int i = 1; i <= 6; ++i) {
        app.Move({500.0f - 60.0f * static_cast<float>(i), 600.0f - 5.0f * static_cast<float>(i)});
        app.Frame();
    }
    app.Up({140, 570});
    app.Run(2.0);
    EXPECT_EQ(pager.CurrentPage(), 1);
    EXPECT_FLOAT_EQ(Top(), 0.0f);
    EXPECT_EQ(app.calls.analyses, 0);

    // A pull that starts on the selector is the dashboard's: it refreshes, and the page stays.
    app.Down({300, 600});
    app.Frame();
    // Ten moves of 15 straight down make a pull of 150, the same as on the bare dashboard.
    for (int i = 1; i <= 10; ++i) {
        app.Move({300, 600.0f - 15.0f * static_cast<float>(i)});
        app.Frame();
    }
    EXPECT_FLOAT_EQ(Top(), -150.0f);
    app.Up({300, 450});
    app.Run(1.0);
    EXPECT_EQ(app.calls.analyses, 1);
    EXPECT_FLOAT_EQ(Top(), -110.0f);
    EXPECT_EQ(pager.CurrentPage(), 1);
}

TEST(IndicatorStart, StepsReportedBeforeThePanelFirstShowsAreKept) {
    ShellHarness app;  // the panel has never been shown yet
    auto& indicator = app.Canvas().LoadingFixed();
    indicator.InitSteps();
    indicator.SetActive(true);
    indicator.ToNextStep();
    indicator.ToNextStep();
    app.Canvas().LoadBodyUI("AnalysisUI");
    app.Frame();
    // InitSteps begins at step 1 and two calls make it 3. Steps 1 and 2 are worth 20% each, so the
    // panel opens at 40%.
    EXPECT_EQ(indicator.GetStep(), 3);
    EXPECT_EQ(app.TextAt("Main/LoadingFixedPanel/Percent"), "40%");
}

TEST(IndicatorFormat, PercentOfThirtySecondsCappedAtNinetyNine) {
    struct Case {
        float seconds;
        const char* text;
    };
    // The value is rounded, not cut: 29.6 / 30 is 98.7% and shows as 99%, while 0.1 / 30 is 0.3%
    // and shows as 0%.
    for (const Case c : {Case{0.0f, "0%"}, Case{0.1f, "0%"}, Case{3.0f, "10%"}, Case{6.0f, "20%"}, Case{29.6f, "99%"},
                         Case{31.0f, "99%"}})
        EXPECT_EQ(LoadingFixedController::FormatPercent(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace orbilan::test
