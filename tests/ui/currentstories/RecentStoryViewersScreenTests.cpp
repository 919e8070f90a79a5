#include <gtest/gtest.h>

#include <filesystem>

#include "CurrentStoriesHarness.h"
#include "session/DiskData.h"
#include "session/export/ListExport.h"
#include "ui/stories/RecentStoryViewersController.h"
#include "ui/support/ExportedFiles.h"
#include <gmock/gmock.h>

namespace orbilan::test {
namespace {

using Rows = std::vector<std::pair<int64_t, bool>>;

class RecentStoryViewersScreen : public ::testing::Test {
protected:
    void SetUp() override { app.SignedInWithFiles(); }

    RecentStoryViewersController& Open() {
        app.Canvas().PushNextBodyUI("RecentStoryViewersUI");
        app.Settle();
        return app.Top<RecentStoryViewersController>();
    }
    void Leave() {
        app.Back();
        app.Settle();
    }
    Rows Shown() {
        auto& screen = app.Top<RecentStoryViewersController>();
        Rows rows;
        for (size_t i = 0; i < screen.RowCount(); ++i) rows.emplace_back(screen.RowAccount(i).Id, screen.RowIsNew(i));
        return rows;
    }
    // What the live row of entry `index` shows: its user name and whether the new marker is on.
    std::pair<std::string, bool> LiveRow(size_t index) {
        host::RecyclingListView* list =
            app.Require("NextBody/RecentStoryViewersUI/Content/Body/List").GetComponent<host::RecyclingListView>();
        list->ScrollToRow(index);
        app.Frames(2);
        host::Element* row = list->LiveRow(index);
        if (!row) throw std::runtime_error("no live row");
        auto* item = row->GetComponent<UserItemGridController>();
        return {item->userNameText->GetText(), item->isNewImage->ActiveSelf()};
    }
    host::Element& ExportButton() { return app.Require("NextBody/RecentStoryViewersUI/Content/Body/Export"); }
    std::string ItemFive() { return app.Dashboard().GetAnalysisItem(5)->GetPointText(); }
    bool FileSaved() {
        return std::filesystem::exists(
            DiskData((app.TempDir() / "data").string(), ListsHarness::ME, app.GetLog()).FilePath(FileName::stories));
    }

    CurrentStoriesHarness app;
    FollowerPtr a = Person(1), b = Person(2), c = Person(3), d = Person(4), e = Person(5);
};

TEST_F(RecentStoryViewersScreen, AFirstOpeningMarksTheViewersOnTopAndClosingSavesAndCounts) {
    app.PublishRun({CurrentStory("s1", {a, b, c}, 100)});
    app.Session().newStoryViewers = 3;
    Open();
    EXPECT_EQ(Shown(), (Rows{{3, true}, {2, true}, {1, true}})) << "the row made last stands first";
    EXPECT_EQ(LiveRow(0), (std::pair<std::string, bool>{"user3", true}));
    EXPECT_TRUE(app.Captured().Contains("finished"));
    EXPECT_FALSE(a->IsRecentStoryViewer) << "marks clear once the rows exist";
    EXPECT_FALSE(a->IsVerified);

    Leave();
    EXPECT_TRUE(FileSaved());
    EXPECT_EQ(app.Session().newStoryViewers, 0);
    EXPECT_EQ(ItemFive(), "3");
    ASSERT_EQ(app.Session().oldStoriesDD.size(), 1u);
    EXPECT_TRUE(app.Session().IsStoryPictureMissing(*app.Session().oldStoriesDD[0]))
        << "a picture that could not be fetched keeps the story and its viewers";

    Open();
    EXPECT_EQ(Shown(), (Rows{{1, false}, {2, false}, {3, false}}));
}

TEST_F(RecentStoryViewersScreen, NewViewersOfAStoredStoryGoOnTopAndAnAccountHasARowPerStory) {
    app.PublishRun({CurrentStory("s1", {a, b, c}, 100)});
    Open();
    Leave();
    app.PublishRun({CurrentStory("s1", {Person(1), d, Person(2), e}, 100), CurrentStory("s2", {Person(1)}, 200)});
    Open();
    // Rows are made newest story first (s2's viewer, then s1's), each marked one moved to the top as it is made.
    EXPECT_EQ(Shown(), (Rows{{5, true}, {4, true}, {1, true}, {1, false}, {2, false}, {3, false}}));
    EXPECT_EQ(LiveRow(1), (std::pair<std::string, bool>{"user4", true}));
    EXPECT_EQ(LiveRow(4), (std::pair<std::string, bool>{"user2", false})) << "a reused row shows its own entry";
    Leave();
    EXPECT_EQ(ItemFive(), "6");
}

TEST_F(RecentStoryViewersScreen, NothingStoredOrFetchedShowsTheNoticeAndClosingChangesNothing) {
    app.PublishRun({});
    auto& screen = Open();
    EXPECT_FALSE(screen.IsFullList());
    EXPECT_NE(app.Root().Find("Canvas"), nullptr);
    EXPECT_TRUE(app.Captured().Contains("finished"));
    EXPECT_NE(app.Require("NextBody/RecentStoryViewersUI").Find("Content/Body/EmptyList"), nullptr);
    EXPECT_FALSE(ExportButton().ActiveInHierarchy());
    app.Session().newStoryViewers = 7;
    Leave();
    EXPECT_FALSE(FileSaved());
    EXPECT_EQ(app.Session().newStoryViewers, 7);

    // Before the run has fetched any stories: no rows and no notice.
    app.Session().stories.reset();
    Open();
    EXPECT_EQ(app.Require("NextBody/RecentStoryViewersUI").Find("Content/Body/EmptyList"), nullptr);
    EXPECT_FALSE(ExportButton().ActiveInHierarchy());
}

// The export has a row per viewer per story in the order shown, each with its story's moment and its mark; the
// screen and the history stay as they were until the screen closes.
TEST_F(RecentStoryViewersScreen, TheExportHasEveryRowInItsOrderWithItsStorysMomentAndItsMark) {
    const int64_t first = 1766000000, second = first + 3600;
    app.PublishRun({CurrentStory("s1", {a, b, c}, first)});
    Open();
    Leave();
    FollowerPtr noName = Person(4);
    noName->FullName.reset();
    app.PublishRun({CurrentStory("s1", {Person(1), noName, Person(2), e}, first), CurrentStory("s2", {Person(1)}, second)});
    auto& screen = Open();
    ASSERT_TRUE(ExportButton().ActiveInHierarchy());
    app.Tap(ExportButton());
    app.Frames(2);

    const ExportedFiles files = TheExportIn(app.ExportFolder());
    EXPECT_TRUE(files.csv.filename().string().starts_with("recent_story_viewers-me-")) << files.csv;
    const std::string s1 = Iso8601Local(std::chrono::system_clock::from_time_t(first));
    const std::string s2 = Iso8601Local(std::chrono::system_clock::from_time_t(second));
    EXPECT_EQ(files.csvLines, (std::vector<std::string>{"id,username,full_name,private,verified,timestamp,new",
                                                         "5,user5,Person 5,false,false," + s1 + ",true",
                                                         "4,user4,,false,false," + s1 + ",true",
                                                         "1,user1,Person 1,false,false," + s2 + ",true",
                                                         "1,user1,Person 1,false,false," + s1 + ",false",
                                                         "2,user2,Person 2,false,false," + s1 + ",false",
                                                         "3,user3,Person 3,false,false," + s1 + ",false"}));
    ASSERT_EQ(files.doc["entries"].size(), 6u);
    EXPECT_EQ(files.doc["list"], "recent_story_viewers");
    EXPECT_EQ(files.doc["entries"][2]["timestamp"], s2);
    EXPECT_EQ(files.doc["entries"][2]["new"], true);
    EXPECT_TRUE(files.doc["entries"][1]["full_name"].is_null());
    EXPECT_THAT(ToastText(app.Canvas()), ::testing::HasSubstr(files.csv.filename().string()));
    EXPECT_EQ(screen.RowCount(), 6u);

    app.Canvas().ClosePopUp();
    Leave();
    EXPECT_EQ(ItemFive(), "6");
}

}  // namespace
}  // namespace orbilan::test
