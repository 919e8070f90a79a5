/*
 * Drives the ranking and viewer-history screens through the headless app: a test fills the
 * session's lists, pushes a screen over my-stories, steps frames and reads the rows back. The
 * lists go in before the push, and the entries of the my-stories screen are read after the pop,
 * since closing a screen may write its count there. The histories hold shared accounts, so a mark
 * cleared on screen also shows in the session's list and in a test's own copy. The last two tests
 * tap the export button and compare the CSV and JSON files with the rows.
 */
#include <gtest/gtest.h>

#include <set>

#include "StoriesHarness.h"
#include "host/scene/RecyclingListView.h"
#include "session/export/ListExport.h"
#include "ui/stories/ViewerListController.h"
#include "ui/support/ExportedFiles.h"
#include <gmock/gmock.h>

namespace orbilan::test {
namespace {

// The my-stories screen as the body, with a viewer screen pushed over it.
class ViewerScreensTest : public ::testing::Test {
protected:
    // The stored lists are loaded before the empty ones are published, so loading cannot replace
    // them. The analysis has to finish before a test begins. EXPECT is used because gtest's ASSERT
    // macros cannot return from a constructor.
    ViewerScreensTest() {
        app.SignedIn();
        app.Published({}, {}, {});
        app.OpenMyStories();
        EXPECT_TRUE(app.AnalysisEnds());
    }
    // Accounts get the ids 500, 501 and so on in the order of the counts. Nothing is sorted here,
    // so callers pass the counts from highest to lowest.
    void Ranking(std::vector<int32_t> counts) {
        std::vector<LikesCount> ranking;
        for (size_t i = 0; i < counts.size(); ++i) ranking.emplace_back(Viewer(static_cast<int64_t>(500 + i)), counts[i]);
        app.Session().orderedStoryViewers = ranking;
    }
    // The reference belongs to the pushed screen, so tests finish with it before Close().
    ViewerListController& Push(const std::string& name) {
        app.Canvas().PushNextBodyUI(name);
        app.Frame();
        auto* screen = app.Canvas().GetCurrentNextBodyUI()->GetComponent<ViewerListController>();
        if (!screen) throw std::runtime_error("no viewer screen");
        return *screen;
    }
    // The frames after the pop let the scene update and carry out its deferred destruction before
    // a test reads the screen below.
    void Close() {
        app.Canvas().PopNextBodyUI();
        app.Frames(2);
    }
    // Reads only the revealed rows; a row without a count becomes "-", so it cannot pass for a
    // number.
    static std::vector<std::string> Counts(const ViewerListController& screen) {
        std::vector<std::string> counts;
        for (size_t i = 0; i < screen.Revealed(); ++i) counts.push_back(screen.Entries()[i].count.value_or("-"));
        return counts;
    }
    // Asks whether the notice is found in the tree, not whether it is active.
    bool EmptyNoticeShown() { return app.Canvas().GetCurrentNextBodyUI()->Find("Content/Body/EmptyList") != nullptr; }
    host::Element& ExportButton() { return *app.Canvas().GetCurrentNextBodyUI()->Find("Content/Body/Export"); }

    // gtest builds a new fixture for each test, so session, temporary folder and exports are not
    // shared between tests.
    StoriesHarness app;
};

TEST_F(ViewerScreensTest, TheRankingsShowTheHighestAndTheLowestCountsFirst) {
    Ranking({5, 2, 1});
    ViewerListController& most = Push("UsersViewedStoryMostUI");
    EXPECT_EQ(Counts(most), (std::vector<std::string>{"5", "2", "1"}));
    EXPECT_EQ(most.List()->Count(), 3u);
    Close();
    ViewerListController& least = Push("UsersViewedStoryLeastUI");
    EXPECT_EQ(Counts(least), (std::vector<std::string>{"1", "2", "5"}));
    Close();
}

// The counts run from 200 down to 81. Two screens of 50 rows take 100 of the 120 accounts, so 20
// appear on neither.
TEST_F(ViewerScreensTest, RankingsOf120AccountsShow50DisjointRowsEach) {
    std::vector<int32_t> counts;
    for (int i = 0; i < 120; ++i) counts.push_back(200 - i);
    Ranking(counts);
    // Kept across both screens: an insert fails for an account repeated within one ranking or
    // shared by the two.
    std::set<int64_t> seen;
    for (const char* name : {"UsersViewedStoryMostUI", "UsersViewedStoryLeastUI"}) {
        SCOPED_TRACE(name);
        ViewerListController& screen = Push(name);
        EXPECT_EQ(screen.List()->Count(), 50u);
        for (const auto& entry : screen.Entries()) EXPECT_TRUE(seen.insert(entry.follower->Id).second);
        Close();
    }
    // Closing a ranking that has rows writes no number on its entry, unlike the history screens,
    // which leave their list's size there.
    EXPECT_EQ(app.Entry(1).GetPointText(), "");
}

TEST_F(ViewerScreensTest, AnEmptyListShowsTheNoticeAndLeavesItsEntry) {
    struct Case {
        const char* screen;
        int entry;
    };
    // Each screen is paired with the index of its entry on the my-stories screen.
    const Case cases[] = {{"UsersViewedStoryMostUI", 1},
                          {"UsersViewedStoryLeastUI", 2},
                          {"HiddenStoryViewersNotFollowersUI", 0},
                          {"ViewersStoryDontFollowUI", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        // A value no empty list could produce: if closing the screen wrote its size, the entry
        // would read "0" and not "7".
        app.Entry(c.entry).SetPointValue(7);
        ViewerListController& screen = Push(c.screen);
        EXPECT_FALSE(screen.IsFullList());
        EXPECT_TRUE(EmptyNoticeShown());
        EXPECT_FALSE(ExportButton().ActiveInHierarchy()) << "nothing to export";
        Close();
        EXPECT_EQ(app.Entry(c.entry).GetPointText(), "7");
    }
}

TEST_F(ViewerScreensTest, HiddenViewersComeInBatchesOf22TheMarkedFirstAndLoseTheirMarksAsShown) {
    FollowerDDList history;
    for (int i = 0; i < 30; ++i) {
        FollowerDD entry{Viewer(1000 + i), {}};
        // Marks the ids 1025 to 1029, which must move ahead of 1000 to 1024.
        entry.follower->IsNewNotFollowerViewer = i >= 25;  // the five newest, at the end
        history.push_back(entry);
    }
    app.Session().oldHiddenStoryViewersDD = history;
    app.Entry(0).SetPointValue(5);
    app.Entry(0).ShowPoint(true);

    ViewerListController& screen = Push("HiddenStoryViewersNotFollowersUI");
    app.Frames(3);
    ASSERT_EQ(screen.List()->Count(), 22u);
    // Rows 0 to 4 are the marked accounts and rows 5 to 21 are ids 1000 to 1016.
    for (size_t i = 0; i < 22; ++i) EXPECT_EQ(screen.Entries()[i].isNew, i < 5) << i;
    EXPECT_EQ(screen.Entries()[0].follower->Id, 1025) << "the marked first, in their order";
    EXPECT_EQ(screen.Entries()[5].follower->Id, 1000) << "then the others, in theirs";
    EXPECT_EQ(app.Session().oldHiddenStoryViewersDD[0].follower->Id, 1025) << "the order stays in the history";

    // Scrolling to the end brings in the remaining 8 of the 30 entries, and with them the last
    // rows are shown.
    screen.List()->SetVerticalNormalizedPosition(0);
    app.Frames(5);
    EXPECT_EQ(screen.List()->Count(), 30u);
    for (const auto& entry : app.Session().oldHiddenStoryViewersDD) EXPECT_FALSE(entry.follower->IsNewNotFollowerViewer);

    Close();
    // The entry's 5 gives way to the size of the whole history, and its point is hidden now that
    // no marks remain.
    EXPECT_EQ(app.Entry(0).GetPointText(), "30");
    EXPECT_FALSE(app.Entry(0).PointIsVisible());
}

TEST_F(ViewerScreensTest, AnEntryNotYetShownKeepsItsMarkForTheNextOpening) {
    FollowerDDList history;
    for (int i = 0; i < 30; ++i) {
        FollowerDD entry{Viewer(1000 + i), {}};
        entry.follower->IsNewNotFollowerViewer = true;
        history.push_back(entry);
    }
    app.Session().oldHiddenStoryViewersDD = history;
    Push("HiddenStoryViewersNotFollowersUI");
    app.Frames(3);
    Close();
    const auto& stored = app.Session().oldHiddenStoryViewersDD;
    // The list is never scrolled, so one batch of 22 is shown and 30 - 22 = 8 marks remain.
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [](const FollowerDD& e) { return e.follower->IsNewNotFollowerViewer; }), 8);
}

TEST_F(ViewerScreensTest, ViewersNotFollowedAllComeAtOnce) {
    FollowerDDList history;
    for (int i = 0; i < 100; ++i) {
        FollowerDD entry{Viewer(2000 + i), {}};
        // Marks the indexes 0, 10 and so on up to 90, ten in all.
        entry.follower->IsNewNotFollowingViewer = i % 10 == 0;
        history.push_back(entry);
    }
    app.Session().oldNotFollowingStoryViewersDD = history;
    ViewerListController& screen = Push("ViewersStoryDontFollowUI");
    EXPECT_EQ(screen.List()->Count(), 100u);
    EXPECT_EQ(std::count_if(screen.Entries().begin(), screen.Entries().end(), [](const auto& e) { return e.isNew; }), 10);
    // The local list was copied into the session, but its entries point to the same accounts, so
    // it sees the marks cleared.
    for (const auto& entry : history) EXPECT_FALSE(entry.follower->IsNewNotFollowingViewer);
    Close();
    EXPECT_EQ(app.Entry(3).GetPointText(), "100");
}

// The export of a ranking is its rows as shown, lowest first on the least-viewed screen, with their counts.
TEST_F(ViewerScreensTest, ARankingExportsItsRowsInTheirOrderWithTheirCounts) {
    Ranking({9, 7, 7, 3});
    // The comma and the quotes force CSV quoting, with inner quotes doubled, while the JSON keeps
    // the plain name. This is account 501, third from the lowest and so at index 2 of the export.
    app.Session().orderedStoryViewers->at(1).user->FullName = "Lind, \"Bo\"";
    Push("UsersViewedStoryLeastUI");
    ASSERT_TRUE(ExportButton().ActiveInHierarchy());
    app.Tap(ExportButton());
    app.Frames(2);

    const ExportedFiles files = TheExportIn(app.ExportFolder());
    EXPECT_TRUE(files.csv.filename().string().starts_with("least_story_viewers-me.orbilan-")) << files.csv;
    EXPECT_EQ(files.csvLines, (std::vector<std::string>{"id,username,full_name,private,verified,count",
                                                         "503,viewer503,,false,false,3",
                                                         "502,viewer502,,false,false,7",
                                                         "501,viewer501,\"Lind, \"\"Bo\"\"\",false,false,7",
                                                         "500,viewer500,,false,false,9"}));
    EXPECT_EQ(files.doc["list"], "least_story_viewers");
    ASSERT_EQ(files.doc["entries"].size(), 4u);
    EXPECT_EQ(files.doc["entries"][2]["full_name"], "Lind, \"Bo\"");
    EXPECT_EQ(files.doc["entries"][3]["count"], 9);
    // A missing full name is an empty field in the CSV but null in the JSON.
    EXPECT_TRUE(files.doc["entries"][0]["full_name"].is_null());
    EXPECT_EQ(app.PopUpName(), "ToastUI");
    EXPECT_THAT(ToastText(app.Canvas()), ::testing::HasSubstr(files.csv.filename().string()));
}

// A history exports every entry in the order shown, also those not revealed yet: their marks are read off the
// account, where they stay, as their reveal would read them. Each row has the moment its entry was stored.
TEST_F(ViewerScreensTest, AHistoryExportsEveryEntryWithItsMomentAndMarkAndLeavesTheMarksAlone) {
    const auto stored = std::chrono::system_clock::from_time_t(1766000000);
    FollowerDDList history;
    for (int i = 0; i < 30; ++i) {
        // One second apart, so a row given another entry's moment would fail.
        FollowerDD entry{Viewer(1000 + i), stored + std::chrono::seconds(i)};
        // The marked accounts already come first, so putting them first changes nothing and row i
        // stays id 1000 + i.
        entry.follower->IsNewNotFollowerViewer = i < 25;
        history.push_back(entry);
    }
    app.Session().oldHiddenStoryViewersDD = history;
    ViewerListController& screen = Push("HiddenStoryViewersNotFollowersUI");
    app.Frames(3);
    ASSERT_EQ(screen.Revealed(), 22u);
    app.Tap(ExportButton());
    app.Frames(2);

    const ExportedFiles files = TheExportIn(app.ExportFolder());
    // One header and 30 rows, though only 22 are revealed.
    ASSERT_EQ(files.csvLines.size(), 31u);
    EXPECT_EQ(files.csvLines[0], "id,username,full_name,private,verified,timestamp,new");
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(files.csvLines[static_cast<size_t>(i) + 1],
                  std::to_string(1000 + i) + ",viewer" + std::to_string(1000 + i) + ",,false,false," +
                      Iso8601Local(stored + std::chrono::seconds(i)) + "," + (i < 25 ? "true" : "false"));
    }
    EXPECT_EQ(files.doc["list"], "hidden_viewers");
    EXPECT_EQ(files.doc["entries"][23]["new"], true) << "an entry not revealed yet";
    EXPECT_EQ(files.doc["entries"][29]["timestamp"], Iso8601Local(stored + std::chrono::seconds(29)));
    EXPECT_THAT(ToastText(app.Canvas()), ::testing::HasSubstr(files.csv.filename().string()));

    const auto& kept = app.Session().oldHiddenStoryViewersDD;
    ASSERT_EQ(kept.size(), 30u);
    // Of the 25 marked, 22 were revealed and lost their marks; ids 1022 to 1024 keep theirs,
    // although the export wrote them as new.
    EXPECT_EQ(std::count_if(kept.begin(), kept.end(), [](const FollowerDD& e) { return e.follower->IsNewNotFollowerViewer; }),
              3) << "the entries not revealed keep their marks";
}

}  // namespace
}  // namespace orbilan::test
