/*
 * Checks the growth screen against follower histories that StoreRuns writes into the session's
 * data directory. Tests that need runs store them before they open the screen, and the controller
 * then finds them there. The number of runs decides what is expected: none or one gives a notice,
 * more give charts whose time span follows the chosen range. GrowthScreen holds the harness for
 * the behaviour tests, while GrowthLook builds a larger one of its own to measure and draw the
 * screen in each language.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../profile/ProfileHarness.h"
#include "host/render/FontLibrary.h"
#include "host/render/RenderTarget.h"
#include "host/render/SceneRenderer.h"
#include "host/scene/Text.h"
#include "session/InstagramController.h"
#include "session/timeline/AccountTimeline.h"
#include "ui/growth/GrowthController.h"
#include "ui/growth/GrowthText.h"
#include "ui/localization/LanguageHelper.h"

namespace orbilan::test {
namespace {

using std::chrono::hours;
using std::chrono::system_clock;

constexpr int64_t ME = 5000;

// Follower lists that change from run to run, so the timeline counts new and lost followers as it does for the
// app's runs.
FollowerList Accounts(int64_t first, int64_t count) {
    FollowerList list;
    for (int64_t id = first; id < first + count; ++id) {
        auto f = std::make_shared<Follower>();
        f->Id = id;
        f->Username = "account." + std::to_string(id);
        list.push_back(f);
    }
    return list;
}

// `runs` daily runs ending now. The lists are small and shift by one account a run (one new, one lost follower);
// the counts are an account's of some size, growing by two a day.
system_clock::time_point StoreRuns(const std::string& dataDir, int runs, host::Log& log, int daysApart = 1) {
    AccountTimeline timeline(dataDir, ME, log);
    const system_clock::time_point end = system_clock::now();
    const FollowerList none;
    // Run i lies (runs - 1 - i) * daysApart days before now, so the runs go in oldest first and
    // the last one falls on `end`. With 40 runs three days apart the first is 39 * 3 = 117 days
    // back.
    for (int i = 0; i < runs; ++i) {
        // Run i holds ids 1000 + i to 1019 + i, so the next run loses 1000 + i and gains 1020 + i.
        // The list keeps 20 entries whatever the counts below say.
        const FollowerList followers = Accounts(1000 + i, 20);
        const FollowerList followings = Accounts(500, 5 + (i % 3));
        RunCountsDD counts;
        counts.followers = 1200 + 2 * i;
        counts.followings = 300 + (i % 5);
        counts.profileViewers = 40 + (i % 9);
        counts.storyViews = 300 + (i % 23) * 4;
        timeline.AppendRun(TimelineRun{end - hours(24) * daysApart * (runs - 1 - i), followers, followings, none, none, none,
                                       counts});
    }
    return end;
}

class GrowthScreen : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<ProfileHarness>(600, 1200, "en");
        app->Session().myUser = Profile(1500, 300);
    }
    GrowthController& Open() {
        app->Canvas().PushNextBodyUI("GrowthUI");
        app->Settle();
        return app->TopController<GrowthController>();
    }
    // The path starts at the top screen, unlike those for TextAt and Tap, which start at NextBody.
    // The element must exist even when it is hidden, because the result of Find is used directly.
    bool Shown(const std::string& path) { return app->Top().Find(path)->ActiveInHierarchy(); }
    std::string DataDir() { return app->Session().DataDirectory().Path(); }

    std::unique_ptr<ProfileHarness> app;
};

TEST_F(GrowthScreen, WithoutRunsShowsTheEmptyNotice) {
    Open();
    EXPECT_TRUE(Shown("Content/Notice"));
    EXPECT_FALSE(Shown("Content/Charts"));
    EXPECT_EQ(app->TextAt("NextBody/GrowthUI/Content/Notice/Text"),
              app->Localization().GetLocalizedValue("GROWTH_UI.EMPTY"));
}

TEST_F(GrowthScreen, WithOneRunShowsItsCountsAndWhenTheCurveStarts) {
    StoreRuns(DataDir(), 1, app->GetLog());
    Open();
    EXPECT_TRUE(Shown("Content/Notice"));
    EXPECT_FALSE(Shown("Content/Charts"));
    const std::string notice = app->TextAt("NextBody/GrowthUI/Content/Notice/Text");
    // A single run is run 0, hence 1200 followers and 300 followings; the comma comes from the
    // English grouping.
    EXPECT_NE(notice.find("1,200 followers"), std::string::npos) << notice;
    EXPECT_NE(notice.find("300 following"), std::string::npos) << notice;
    EXPECT_NE(notice.find("next analysis"), std::string::npos) << notice;
}

TEST_F(GrowthScreen, DrawsTheRunsAndSwitchesTheRange) {
    // The runs span 117 days, more than the default 90, so the default, 30-day and full ranges all
    // differ and a tap without effect would be noticed.
    StoreRuns(DataDir(), 40, app->GetLog(), 3);
    GrowthController& screen = Open();
    ASSERT_EQ(screen.Runs().size(), 40u);
    EXPECT_TRUE(Shown("Content/Charts"));
    EXPECT_FALSE(Shown("Content/Notice"));
    // The latest follower count is written at the line's end, grouped as the language groups it.
    EXPECT_EQ(app->TextAt("NextBody/GrowthUI/Content/Charts/Followers/Chart/Content/LastValue"),
              GroupedNumber(1200 + 2 * 39, "en"));
    // New followers each run; lost ones below zero.
    auto* chart = app->Top().Find("Content/Charts/Followers/Chart")->GetComponent<host::TimeChart>();
    ASSERT_NE(chart, nullptr);
    const int64_t spanDefault = chart->To() - chart->From();
    EXPECT_EQ(spanDefault, 90 * 86400);
    app->Tap("NextBody/GrowthUI/Content/Ranges/Days30");
    app->Frames(2);
    EXPECT_EQ(screen.Range(), GrowthRange::Days30);
    EXPECT_EQ(chart->To() - chart->From(), 30 * 86400);
    app->Tap("NextBody/GrowthUI/Content/Ranges/All");
    app->Frames(2);
    // The full range reaches from the first run to the last: 40 runs have 39 gaps of three days,
    // counted in seconds.
    EXPECT_EQ(chart->To() - chart->From(), 39 * 3 * 86400);
}

// The dashboard's profile card opens it too (the dashboard's tap table).
TEST_F(GrowthScreen, OpensFromMyProfile) {
    StoreRuns(DataDir(), 3, app->GetLog());
    app->Canvas().PushNextBodyUI("UserUI");
    app->Settle();
    app->Tap("NextBody/UserUI/Content/Growth");
    app->Settle();
    EXPECT_EQ(app->TopName(), "GrowthUI");
    EXPECT_EQ(app->TopController<GrowthController>().Runs().size(), 3u);
    app->Back();
    app->Settle();
    EXPECT_EQ(app->TopName(), "UserUI");
}

// Drawn with the real fonts in every language: nothing runs out of its box, and a year of weekly runs shows its
// months.
class GrowthLook : public ::testing::TestWithParam<std::string_view> {};

TEST_P(GrowthLook, AYearOfRunsReadsInEveryLanguage) {
    const std::string language(GetParam());
    constexpr int WIDTH = 1080, HEIGHT = 2160;
    ProfileHarness app(WIDTH, HEIGHT, language);
    app.Session().myUser = Profile(1500, 300);
    host::FontLibrary fonts;
    host::SurfaceTarget target(WIDTH, HEIGHT);
    host::SceneRenderer renderer(target, fonts);
    renderer.Attach(app.GetScene());
    // 53 weekly runs have 52 gaps, which makes 364 days.
    StoreRuns(app.Session().DataDirectory().Path(), 53, app.GetLog(), 7);
    app.Canvas().PushNextBodyUI("GrowthUI");
    app.Settle();
    app.Tap("NextBody/GrowthUI/Content/Ranges/Year");
    app.Settle();

    std::vector<host::Text*> texts;
    app.Top().GetComponentsInChildren(texts, false);
    int axisLabels = 0;
    for (host::Text* t : texts) {
        if (t->GetText().empty() || t->GetElement().IsDestroyed()) continue;
        const std::string path = t->GetElement().PathFrom(&app.Top());
        if (path.find("TimeAxis") != std::string::npos) ++axisLabels;
        EXPECT_TRUE(t->Fits()) << language << ": " << path << ": " << t->GetText();
    }
    EXPECT_GE(axisLabels, 4) << language;
    renderer.Render(app.GetScene());
    const std::filesystem::path dir(ORBILAN_SCREENSHOT_DIR);
    std::filesystem::create_directories(dir);
    target.SavePng((dir / ("GrowthUI-" + language + ".png")).string());
    // The harness was declared first and is destroyed after the renderer and the fonts, so the
    // scene lets go of the text measurer here, before they end. A failed EXPECT above does not end
    // the test, so this line is still reached.
    app.GetScene().SetTextMeasurer(nullptr);
}

// The language code becomes the test's name suffix. GoogleTest accepts letters, digits and
// underscores there, so a code with a hyphen would have to be converted first.
INSTANTIATE_TEST_SUITE_P(Languages, GrowthLook, ::testing::ValuesIn(LanguageHelper::LANGUAGE_CODES),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace orbilan::test
