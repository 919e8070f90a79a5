/*
 * Tests the story screen with lists handed to the session directly and no service behind it. A
 * test fills the history or the stored viewer lists, publishes a run's stories, followers and
 * followings, opens the screen and waits for the analysis to end. It then reads the strip of
 * tiles, the four entries and the pop-up. Publishing may also come after the opening, which is how
 * the waiting state is reached. The last test leaves the screen and reads the histories back from
 * disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "StoriesHarness.h"
#include "session/DiskData.h"

namespace orbilan::test {
namespace {

// Builds a story as the history keeps it, in contrast to the fetched stories a run publishes.
std::shared_ptr<StoryItemDD> StoredStory(const std::string& id, int64_t taken, FollowerList viewers) {
    auto story = std::make_shared<StoryItemDD>();
    story->Id = id;
    story->TakenAtTimestamp = taken;
    story->StoryViewers = std::move(viewers);
    return story;
}

// Makes count viewers with ids from 1000 and sets the given flag on the first marked of them:
// Entries(10, 3, ...) flags 1000, 1001 and 1002. The member pointer lets one helper serve both
// kinds of mark.
FollowerDDList Entries(int count, int marked, bool Follower::*mark) {
    FollowerDDList list;
    for (int i = 0; i < count; ++i) {
        FollowerDD entry{Viewer(1000 + i), {}};
        (*entry.follower).*mark = i < marked;
        list.push_back(entry);
    }
    return list;
}

class MyStoriesScreenTest : public ::testing::Test {
protected:
    MyStoriesScreenTest() { app.SignedIn(); }
    StoriesHarness app;
};

TEST_F(MyStoriesScreenTest, AnOpeningWaitsForOneRunsListsUnderTheLoadingPopUpThenShowsTheHistory) {
    app.Session().MyStoriesHistory() = {StoredStory("old", 100, Viewers({1, 2}))};
    app.Session().stories = StoryList{FetchedStory("new", 200, Viewers({2, 3, 4}))};
    app.Session().storiesRun = 2;  // this run has not published its followers yet
    // Stories of run 2 beside followers and followings of run 1 do not belong together, so the
    // analysis must keep waiting.
    app.Session().followersRun = app.Session().followingsRun = 1;

    app.OpenMyStories();
    // Many frames, so that an analysis that starts too early would have had time to finish.
    app.Frames(30);
    EXPECT_EQ(app.PopUpName(), "LoadingScreenUI");
    EXPECT_FALSE(app.MyStories().AnalysisDone());

    // Publishes the same stories again, now with follower 2 and followings 2 and 3, all under run
    // 2.
    app.Published(*app.Session().stories, Viewers({2}), Viewers({2, 3}), 2);
    ASSERT_TRUE(app.AnalysisEnds());

    EXPECT_EQ(app.PopUpName(), "");
    EXPECT_EQ(app.StripIds(), (std::vector<std::string>{"new", "old"}));
    EXPECT_EQ(app.TileCounts(), (std::vector<std::string>{"3", "2"}));
    EXPECT_EQ(app.Entry(0).GetPointText(), "2") << "3 and 4 do not follow, both new";
    EXPECT_TRUE(app.Entry(0).PointIsVisible());
    // Of the new story's viewers 2, 3 and 4, only 4 is not among the followings.
    EXPECT_EQ(app.Entry(3).GetPointText(), "1");
    // The viewers of both stories are merged and viewer 2, who saw both, counts once: 1, 2, 3 and
    // 4.
    EXPECT_EQ(app.Session().orderedStoryViewers->size(), 4u);
    EXPECT_TRUE(app.Captured().Contains("Story picture of new not downloaded")) << "no service: no picture";
    EXPECT_EQ(app.Session().MyStoriesHistory()[0]->StoryViewers.size(), 3u) << "the story kept its viewers";
}

TEST(MyStoriesEntries, ShowTheMarkedViewersWithTheDotOrAllWithout) {
    struct Case {
        const char* history;
        int count;
        int marked;
        std::string shown;
        bool dot;
    };
    const Case cases[] = {{"3 of 10 marked", 10, 3, "3", true},
                          {"none of 10 marked", 10, 0, "10", false},
                          {"empty", 0, 0, "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.history);
        // Each case needs its own shell, since the lists from an earlier case would otherwise
        // still be in the session. That is why this test does not use the fixture.
        StoriesHarness app;
        app.SignedIn();
        app.Session().oldHiddenStoryViewersDD = Entries(c.count, c.marked, &Follower::IsNewNotFollowerViewer);
        app.Session().oldNotFollowingStoryViewersDD = Entries(c.count, c.marked, &Follower::IsNewNotFollowingViewer);
        // An empty run adds no viewers, so the numbers shown come from the stored lists alone.
        app.Published({}, {}, {});
        app.OpenMyStories();
        ASSERT_TRUE(app.AnalysisEnds());
        // Entry 0 shows the viewers who do not follow, entry 3 those not followed. Both obey the
        // same rule: the marked count with a dot, else the total without one, and no text for an
        // empty list.
        for (int entry : {0, 3}) {
            EXPECT_EQ(app.Entry(entry).GetPointText(), c.shown);
            EXPECT_EQ(app.Entry(entry).PointIsVisible(), c.dot);
        }
        EXPECT_EQ(app.Entry(1).GetPointText(), "");
    }
}

TEST_F(MyStoriesScreenTest, SortButtonsReorderTheStripFromAnEmptyOne) {
    // Times and viewer counts are chosen so that age and popularity give different orders: b has
    // the most viewers but lies between a and c in age.
    app.Session().MyStoriesHistory() = {StoredStory("b", 200, Viewers({1, 2, 3})), StoredStory("a", 100, Viewers({1})),
                                    StoredStory("c", 300, {})};
    app.Published({}, {}, {});
    app.OpenMyStories();
    ASSERT_TRUE(app.AnalysisEnds());
    const std::vector<std::string> opened = app.StripIds();
    // Without any button pressed the newest story comes first: 300, 200, 100.
    EXPECT_EQ(opened, (std::vector<std::string>{"c", "b", "a"}));

    struct Case {
        const char* button;
        std::vector<std::string> order;
        std::vector<std::string> counts;
    };
    const Case cases[] = {
        {"Content/Sort/Oldest", {"a", "b", "c"}, {"1", "3", "0"}},
        {"Content/Sort/MostRecent", {"c", "b", "a"}, {"0", "3", "1"}},
        {"Content/Sort/MostPopular", {"b", "a", "c"}, {"3", "1", "0"}},
        {"Content/Sort/LastViewed", {"c", "a", "b"}, {"0", "1", "3"}},
    };
    // The cases run on one screen, so each sort starts from the order the previous one left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        app.TapInBody(c.button);
        app.Frame();
        EXPECT_EQ(app.StripIds(), c.order);
        EXPECT_EQ(app.TileCounts(), c.counts);
        EXPECT_EQ(app.MyStories().scrollRect->Count(), 3u) << "one strip, never two";
        // A new order must also begin at the start of the strip, not at an old scroll position.
        EXPECT_FLOAT_EQ(app.MyStories().scrollRect->HorizontalNormalizedPosition(), 0.0f);
    }
    // LastViewed was the last button pressed, and its order begins with c.
    EXPECT_EQ(app.Session().MyStoriesHistory()[0]->Id, "c") << "the order stays in the history";
}

TEST_F(MyStoriesScreenTest, ASortPressedDuringTheAnalysisLeavesOneStripAndAnEmptyHistoryStaysEmpty) {
    app.OpenMyStories();
    // The history is still empty, so there is nothing to sort and no tile may appear.
    app.TapInBody("Content/Sort/Oldest");
    EXPECT_EQ(app.MyStories().scrollRect->Count(), 0u);
    app.Published({FetchedStory("s1", 10, Viewers({1})), FetchedStory("s2", 20, Viewers({2}))}, {}, {});
    ASSERT_TRUE(app.AnalysisEnds());
    // The early press has no lasting effect: the analysis lists the newest first, although Oldest
    // was tapped.
    EXPECT_EQ(app.StripIds(), (std::vector<std::string>{"s2", "s1"}));
    EXPECT_EQ(app.MyStories().scrollRect->Count(), 2u);
}

TEST_F(MyStoriesScreenTest, TheAnalysisClosesOnlyTheLoadingPopUp) {
    app.OpenMyStories();
    // Opened while the analysis is still waiting for its lists, so the loading pop-up is no longer
    // the one shown when it ends.
    app.Canvas().OpenPopUp("ErrorUI");
    app.Published({}, {}, {});
    ASSERT_TRUE(app.AnalysisEnds());
    EXPECT_EQ(app.PopUpName(), "ErrorUI") << "a message the user has not seen stays";
}

TEST_F(MyStoriesScreenTest, ButtonsOpenTheViewerScreensAndTheCircleExplainsThem) {
    app.Published({}, {}, {});
    app.OpenMyStories();
    ASSERT_TRUE(app.AnalysisEnds());
    app.TapInBody("TitleBar/About");
    EXPECT_EQ(app.PopUpName(), "AboutViewersUI");
    // The entries are tapped next, so the explanation must not be left covering them.
    app.Canvas().ClosePopUp();
    app.Frame();
    const std::pair<const char*, const char*> entries[] = {
        {"Content/Entries/Hidden", "HiddenStoryViewersNotFollowersUI"},
        {"Content/Entries/Most", "UsersViewedStoryMostUI"},
        {"Content/Entries/Least", "UsersViewedStoryLeastUI"},
        {"Content/Entries/NotFollowed", "ViewersStoryDontFollowUI"},
    };
    for (const auto& [entry, screen] : entries) {
        SCOPED_TRACE(screen);
        app.TapInBody(entry);
        EXPECT_EQ(app.TopName(), screen);
        // Clears the opened screen, so the next tap reaches the story screen and TopName reports
        // only that tap's result.
        app.Canvas().ClearNextBodiesUI();
        app.Frames(2);
    }
}

TEST_F(MyStoriesScreenTest, LeavingTheScreenSavesTheHistoriesAndAFailedSaveIsLoggedAndClosesAnyway) {
    app.Published({FetchedStory("s1", 10, Viewers({7}))}, {}, {});
    app.OpenMyStories();
    ASSERT_TRUE(app.AnalysisEnds());
    // Loading another body is what makes the story screen save; the files are read back after two
    // frames.
    app.Canvas().LoadBodyUI("AnalysisUI");
    app.Frames(2);
    const DiskData store(app.DataDir().string(), StoriesHarness::ME, app.GetLog());
    EXPECT_EQ(store.LoadList<StoryItemDD>(FileName::my_stories).size(), 1u);
    // Viewer 7 is neither a follower nor followed, so the one viewer lands in both lists.
    EXPECT_EQ(store.LoadList<FollowerDD>(FileName::hidden_viewers).size(), 1u);
    EXPECT_EQ(store.LoadList<FollowerDD>(FileName::viewers_not_following).size(), 1u);

    // A folder where the history file goes, once the screen has read it: no write can replace it, not even as root.
    app.SignedIn();
    app.Published({FetchedStory("s2", 20, Viewers({8}))}, {}, {}, 2);
    app.OpenMyStories();
    ASSERT_TRUE(app.AnalysisEnds());
    // The file has to go first, as a directory cannot be created under a name that is taken.
    std::filesystem::remove(store.FilePath(FileName::my_stories));
    std::filesystem::create_directory(store.FilePath(FileName::my_stories));
    app.Canvas().LoadBodyUI("AnalysisUI");
    app.Frames(2);
    EXPECT_EQ(app.BodyName(), "AnalysisUI");
    EXPECT_TRUE(app.Captured().Contains("MyStoriesUI: the story history could not be saved"));
    // Viewer 7 from the first visit and viewer 8 from this one.
    EXPECT_EQ(store.LoadList<FollowerDD>(FileName::hidden_viewers).size(), 2u) << "the other histories are saved";
}

}  // namespace
}  // namespace orbilan::test
