/*
 * Covers the screens that show engagement results: likers, ghost followers, and likes and comments
 * that were taken back. Each test writes its data straight into the session's EngagementResults
 * before opening a screen, then reads the rows, labels and export that come out. The fixture's
 * Open pushes the screen and returns its EngagementListController, while ListsHarness supplies the
 * rows and the way back. The last test also follows the way back, from the screen to the session's
 * marks and the dashboard entry.
 */
#include <gtest/gtest.h>

#include "ListsHarness.h"
#include "ui/engagement/EngagementListController.h"
#include "ui/support/ExportedFiles.h"

namespace orbilan::test {
namespace {

struct EngagementScreen {
    const char* name;
    int dashboardIndex;
};

constexpr EngagementScreen SCREENS[] = {
    {"UserWhoHaveLikedYouUI", AnalysisController::WHO_LIKED_YOU},
    {"UserWhoHaveDeletedLikesCommentsUI", AnalysisController::DELETED_LIKES_COMMENTS},
    {"ILikeButDontFollowUI", AnalysisController::I_LIKE_BUT_DONT_FOLLOW},
    {"DeletedTaggedPostUI", AnalysisController::DELETED_TAGGED_POST},
};

class EngagementScreensTest : public ::testing::Test {
protected:
    void SetUp() override { app.SignedInWithoutService(); }

    // Stands in for the harness's Open, which returns an AccountListController and throws when the
    // top screen has none. A missing screen or controller ends the test with the screen's name in
    // the message.
    EngagementListController& Open(const std::string& name) {
        app.Canvas().PushNextBodyUI(name);
        app.Settle();
        host::Element* top = app.Canvas().GetCurrentNextBodyUI();
        auto* screen = top ? top->GetComponent<EngagementListController>() : nullptr;
        if (!screen) throw std::runtime_error(name + " has no engagement list");
        return *screen;
    }
    // Built from the name of the screen on top at the moment of the call, so it has to be asked
    // for again once another screen is on top.
    std::string Top() { return "NextBody/" + app.TopName(); }

    ListsHarness app;
};

// With nothing found every screen shows its empty notice and no export, and back closes it, the deleted-likes
// screen too.
TEST_F(EngagementScreensTest, EmptyScreensShowTheirNoticeAndBackClosesEach) {
    for (const EngagementScreen& s : SCREENS) {
        SCOPED_TRACE(s.name);
        EngagementListController& screen = Open(s.name);
        EXPECT_TRUE(screen.Entries().empty());
        host::Element* notice = app.Canvas().GetCurrentNextBodyUI()->Find("Content/Body/EmptyList");
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->ActiveInHierarchy());
        // Require needs the element to be there; it is present on the empty screen but switched
        // off.
        EXPECT_FALSE(app.Require(Top() + "/Content/Body/Export").ActiveSelf());
        EXPECT_FALSE(app.Require(Top() + "/Content/Body/Partial").ActiveSelf());
        app.Back();
        app.Settle();
        EXPECT_EQ(app.TopName(), "") << "back closes the screen";
    }
}

// 10^5 ranked accounts: rows exist only for what is in view, the end of the list is reachable, and the export
// holds every row in the order shown with its count.
TEST_F(EngagementScreensTest, AHundredThousandLikersOnTheLongListAndInTheExport) {
    EngagementResults& results = app.Session().engagement;
    // The counts run 1 to 49, then 0, and repeat, so they are not sorted. The screen must keep the
    // order given: the last row is id 100,000 although its count is 0, and entries[6] is id 7 with
    // count 7 % 50 = 7. Sorting by count would change both.
    for (int64_t id = 1; id <= 100'000; ++id) results.topLikers.push_back({Person(id), static_cast<int32_t>(id % 50), 0});
    results.partial = true;
    EngagementListController& screen = Open("UserWhoHaveLikedYouUI");
    EXPECT_EQ(app.List().Count(), 100'000u);
    EXPECT_LT(app.List().ElementCount(), 40u);
    EXPECT_EQ(app.Row(99'999).Data()->follower->Id, 100'000);
    EXPECT_TRUE(app.Require(Top() + "/Content/Body/Partial").ActiveSelf()) << "figures may be incomplete";

    app.Tap(Top() + "/Content/Body/Export");
    const ExportedFiles files = TheExportIn(app.ExportFolder());
    // One header line and 100,000 rows.
    EXPECT_EQ(files.csvLines.size(), 100'001u);
    EXPECT_NE(files.csv.filename().string().find("top_likers"), std::string::npos);
    EXPECT_EQ(files.doc["list"], "top_likers");
    ASSERT_EQ(files.doc["entries"].size(), 100'000u);
    EXPECT_EQ(files.doc["entries"][6]["count"], 7);
    EXPECT_EQ(screen.Describe(), "Who liked your posts: 100000 accounts, 0 ghost followers (figures may be incomplete)");
}

TEST_F(EngagementScreensTest, TheGhostTabListsGhostsWithThePostsTheyCouldHaveSeen) {
    EngagementResults& results = app.Session().engagement;
    results.topLikers = {{Person(1), 3, 1}};
    results.ghosts = {{Person(7), 12}, {Person(8), 0}};
    EngagementListController& screen = Open("UserWhoHaveLikedYouUI");
    // Copied before the tap, since the same label is read again afterwards and must then hold the
    // ghost tab's text.
    const std::string description = app.TextAt(Top() + "/Content/Body/Description");
    app.Tap(Top() + "/Content/Tabs/Ghosts");
    app.Frames(2);
    EXPECT_EQ(screen.Shown(), EngagementListController::Kind::GhostFollowers);
    ASSERT_EQ(screen.Entries().size(), 2u);
    EXPECT_EQ(app.Row(0).Data()->count, "12");
    EXPECT_NE(app.TextAt(Top() + "/Content/Body/Description"), description);
    app.Tap(Top() + "/Content/Tabs/Top");
    app.Frames(2);
    EXPECT_EQ(screen.Entries().size(), 1u);
}

// The deleted likes and comments show their marks; leaving hands them back and writes the count to the
// dashboard's entry without its point.
TEST_F(EngagementScreensTest, DeletedRowsShowWhatWentAndWhenAndLeavingClearsTheMarks) {
    EngagementResults& results = app.Session().engagement;
    // One of the two entries is new, which matches newDeleted = 1. `results` refers to the
    // session's own data, so the checks after Leave see what the screen changed there.
    results.deleted = {{Person(3), GoneEngagement::Kind::Like, "sc1", "", 1'799'000'000, true},
                       {Person(4), GoneEngagement::Kind::Comment, "sc2", "", 1'798'000'000, false}};
    results.newDeleted = 1;
    ListItemButton* item = app.Dashboard().GetEngagementItem(AnalysisController::DELETED_LIKES_COMMENTS);
    ASSERT_NE(item, nullptr);
    item->ShowPoint(true);
    Open("UserWhoHaveDeletedLikesCommentsUI");
    EXPECT_TRUE(app.Row(0).Data()->isNew);
    EXPECT_FALSE(app.Row(1).Data()->isNew);
    // rfind with position 0 looks at the start alone, so a result of 0 means the text begins with
    // this prefix. A missing name becomes an empty string and fails the check instead of throwing.
    EXPECT_EQ(app.Row(0).Data()->fullName.value_or("").rfind("Like taken back · ", 0), 0u);
    EXPECT_EQ(app.Row(1).Data()->fullName.value_or("").rfind("Comment deleted · ", 0), 0u);
    app.Leave();
    EXPECT_EQ(results.newDeleted, 0);
    EXPECT_FALSE(results.deleted[0].isNew) << "never new again once the screen was left";
    // The entry counts both rows, new or not.
    EXPECT_EQ(item->GetPointText(), "2");
    EXPECT_FALSE(item->PointIsVisible());
}

}  // namespace
}  // namespace orbilan::test
