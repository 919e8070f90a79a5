/*
 * Checks when the rating prompt becomes due and what each run leaves in the preferences for the
 * next one. A run enables the state, which reads the stored value, then ticks a timer frame by
 * frame, and saves when the app asks it to. Several runs share one preference file, so the order
 * of enabling, saving and closing the prompt decides whether a later run asks again. The star
 * selection and the date code are tested on their own at the end.
 */
#include "ui/rate/RateAppState.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "../platform/TestSupport.h"
#include "host/platform/Clock.h"
#include "host/platform/Log.h"
#include "host/platform/Prefs.h"

namespace orbilan {
namespace {

// One app run after another on the same preference file.
class RateAppRuns : public ::testing::Test {
protected:
    struct Run {
        // Must stay declared before state, which is built from it.
        host::Prefs prefs;
        RateAppState state;
        Run(const std::string& path, host::Log& log, const host::IClock& clock)
            : prefs(path, log), state(prefs, log, clock) {}
    };

    std::unique_ptr<Run> NewRun() { return std::make_unique<Run>(folder.File("prefs.json"), log, clock); }

    // Frames of frame time; true when the prompt became due at some frame.
    static bool Wait(RateAppState& state, double seconds, bool popUpOpen = false) {
        bool due = false;
        // Tick stands on the left of the || so that it runs in every frame, even after the prompt
        // was due once.
        for (double t = 0; t < seconds; t += 0.5) due = state.Tick(0.5, popUpOpen) || due;
        return due;
    }

    // Reads the file through new preferences, so only values really saved count. A missing key
    // gives no value, which keeps it apart from a stored 0.
    std::optional<int> Stored() {
        host::Prefs prefs(folder.File("prefs.json"), log);
        if (!prefs.HasKey(RateAppState::RATED_APP_KEY)) return std::nullopt;
        return prefs.GetInt(RateAppState::RATED_APP_KEY);
    }

    host::testing::TempDir folder;
    host::Log log;
    host::VirtualClock clock;
};

TEST_F(RateAppRuns, AFreshInstallationAsksAfterTheTimerAndItsFirstSaveStoresOne) {
    auto run = NewRun();
    run->state.Enabled();
    // 149 seconds are too short and 150.5 are enough, so the limit lies between the two.
    EXPECT_FALSE(Wait(run->state, 149.0));
    EXPECT_TRUE(Wait(run->state, 1.5));
    run->state.PromptOpened();
    EXPECT_EQ(run->state.stateRateApp(), RateAppState::ASKED_THIS_RUN);
    EXPECT_FALSE(Stored()) << "opening writes the store but no state";

    run->state.SavePreferences();
    // The state in memory is ASKED_THIS_RUN by now, yet the first save writes 1 because the key
    // was not there.
    EXPECT_EQ(Stored(), 1);
    EXPECT_TRUE(run->prefs.HasKey(RateAppState::SYS_STRING_KEY));
}

TEST_F(RateAppRuns, ClosingThePromptKeepsNeverAskAtOnce) {
    {
        // The block ends this run before the next one opens the same file.
        auto run = NewRun();
        run->state.Enabled();
        ASSERT_TRUE(Wait(run->state, 151.0));
        run->state.PromptOpened();
        run->state.SavePreferences();  // the first save: 1 whatever happened
        run->state.SavePreferences();  // now the state in memory: asked in this run
        EXPECT_EQ(Stored(), 2);
        run->state.PromptClosed();
        EXPECT_EQ(Stored(), 1) << "kept before any later save: an app killed now does not ask again";
    }
    auto next = NewRun();
    next->state.Enabled();
    EXPECT_FALSE(Wait(next->state, 300.0));
}

TEST_F(RateAppRuns, BackgroundSavesBeforeThePromptFollowTheStoredFirstSaveRule) {
    {
        auto run = NewRun();
        run->state.Enabled();
        EXPECT_FALSE(Wait(run->state, 60.0));
        run->state.SavePreferences();
        EXPECT_EQ(Stored(), 1) << "the first save of an installation stores 1";
        // 60 + 91 = 151 seconds. The 1 just written matters to the next run only, as this one read
        // the store when it was enabled.
        EXPECT_TRUE(Wait(run->state, 91.0)) << "yet this run still asks";
    }
    {
        auto run = NewRun();
        // Stored 1 at the time of enabling: this run never asks.
        run->state.Enabled();
        EXPECT_FALSE(Wait(run->state, 300.0));
    }
    host::Prefs reset(folder.File("prefs.json"), log);
    // With the key present, the first-save rule no longer applies, and a save writes the 0 held in
    // memory.
    reset.SetInt(RateAppState::RATED_APP_KEY, 0);
    reset.Save();
    {
        auto run = NewRun();
        run->state.Enabled();
        run->state.SavePreferences();
        run->state.SavePreferences();
        EXPECT_EQ(Stored(), 0) << "a stored key takes the state in memory";
    }
    auto next = NewRun();
    next->state.Enabled();
    EXPECT_TRUE(Wait(next->state, 151.0)) << "and the next run asks again";
}

TEST_F(RateAppRuns, StoredStatesAndSavesBeforeTheReadNeverAsk) {
    // Both values stop the prompt. Each round writes its value to the file before its run is
    // created, so the rounds do not depend on each other.
    for (int stored : {1, 2}) {
        SCOPED_TRACE(stored);
        host::Prefs prefs(folder.File("prefs.json"), log);
        prefs.SetInt(RateAppState::RATED_APP_KEY, stored);
        prefs.Save();

        auto run = NewRun();
        // Going to the background during sign-in, before any run enabled the component: nothing to save.
        run->state.SavePreferences();
        EXPECT_EQ(Stored(), stored) << "never 0 over a stored state";
        run->state.Enabled();
        EXPECT_FALSE(Wait(run->state, 300.0));
        run->state.SavePreferences();
        EXPECT_EQ(Stored(), stored);
    }
}

TEST_F(RateAppRuns, OnlyTheFirstEnablingOfARunReadsAndAnOpenPopUpDelaysThePrompt) {
    auto run = NewRun();
    run->state.Enabled();
    EXPECT_FALSE(Wait(run->state, 100.0));
    run->state.Enabled();  // the next analysis run ends
    // ElapsedTime counts down: 150 - 100 leaves 50, and a restarted timer would show 150.
    EXPECT_NEAR(run->state.ElapsedTime(), 50.0, 1e-9) << "the timer does not start again";

    // The timer runs on behind the pop-up: 50 seconds were left and 80 pass, so the next frame
    // without one is due although it adds only 0.016 seconds.
    EXPECT_FALSE(Wait(run->state, 80.0, /*popUpOpen=*/true)) << "an error pop-up is open";
    EXPECT_TRUE(run->state.Tick(0.016, false)) << "due in the first frame without a pop-up";
}

TEST(RateStars, TheFirstStarTogglesAndFourStarsLeadToTheStore) {
    struct Case {
        std::vector<int> taps;
        int selected;
        bool good;
    };
    // Taps are star indexes from 0, the second value a number of stars. Tapping star 0 clears the
    // selection only when it is the sole star lit: {0, 0} gives 0, but {4, 0} goes from five stars
    // to one.
    const Case cases[] = {
        {{0}, 1, false}, {{0, 0}, 0, false}, {{0, 0, 0}, 1, false}, {{3}, 4, true},
        {{2}, 3, false}, {{4, 0}, 1, false}, {{4}, 5, true},      {{1, 0}, 1, false},
    };
    for (const Case& c : cases) {
        RateStars stars;
        for (int tap : c.taps) stars.ClickStar(tap);
        EXPECT_EQ(stars.StartsValue(), c.selected) << ::testing::PrintToString(c.taps);
        EXPECT_EQ(stars.IsGoodRate(), c.good) << ::testing::PrintToString(c.taps);
        for (int i = 0; i < RateStars::STAR_COUNT; ++i) EXPECT_EQ(stars.IsOn(i), i < c.selected);
    }
}

TEST(RateAppDate, TheCodeIsTheLocalWallClockInMicroseconds) {
    host::VirtualClock clock;
    const int64_t code = RateAppState::LocalDateTimeCode(clock);
    const std::tm local = clock.LocalNow();
    const int64_t seconds = code / 1'000'000;
    std::time_t asUtc = static_cast<std::time_t>(seconds);
    std::tm back{};
    // The code holds local time as if it were UTC, so gmtime_r gives the local fields back without
    // a time zone shift. Year and day of the year together fix the date.
    gmtime_r(&asUtc, &back);
    EXPECT_EQ(back.tm_year, local.tm_year);
    EXPECT_EQ(back.tm_yday, local.tm_yday);
    EXPECT_EQ(back.tm_hour, local.tm_hour);
    EXPECT_EQ(back.tm_min, local.tm_min);
}

}  // namespace
}  // namespace orbilan
