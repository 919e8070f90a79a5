#include <gtest/gtest.h>

#include "DashboardHarness.h"
#include "DashboardTestData.h"

namespace orbilan::test {
namespace {

using A = AnalysisController;

std::string Text(ListItemButton* item) { return item->GetPointText(); }

// The fields already hold the fresh lists: what the dashboard shows is decided by the indicator's step alone.
void StoredAndFresh(InstagramController& s) {
    s.oldBlockUsersDD = StoredAccounts(3);
    s.oldLostFollowersDD = StoredAccounts(2);
    s.oldStoriesDD = StoredStories({4, 3});
    s.oldNewFollowersDD = StoredAccounts(5);
    s.stories = CurrentStories(2);
    s.newBlockedUsers = Accounts(1);
    s.lostFollowers = Accounts(6);
    s.newStoryViewers = 9;
    s.newFollowers = Accounts(12);
}

TEST(DashboardRunTest, StoredCountsUntilTheRunPublishesThenStoriesAtStepTwoAndTheRestAtStepSix) {
    DashboardHarness app;
    StoredAndFresh(app.Session());
    app.StartRun();
    AnalysisController& d = app.LoadDashboard();

    EXPECT_EQ(app.TopOffset(), A::LOADING_HEADER_OFFSET);
    EXPECT_TRUE(d.tabs[0]->ActiveSelf());
    EXPECT_FALSE(d.tabs[1]->ActiveSelf());
    auto stored = [&] {
        EXPECT_EQ(Text(d.GetAnalysisItem(A::BLOCKED_YOU)), "3");
        EXPECT_EQ(Text(d.GetAnalysisItem(A::LOST_FOLLOWERS)), "2");
        EXPECT_EQ(Text(d.GetEngagementItem(A::NEW_FOLLOWERS)), "5");
        EXPECT_FALSE(d.pointTabs[1]->ActiveSelf());
    };
    stored();
    EXPECT_EQ(Text(d.GetAnalysisItem(A::RECENT_STORY_VIEWERS)), "7");
    EXPECT_EQ(Text(d.GetAnalysisItem(A::ACTIVE_STORIES)), "");
    EXPECT_FALSE(d.pointTabs[0]->ActiveSelf());

    // Before step 2 the entry has no count yet, whatever the session holds.
    app.Tap("Content/Tabs/AnalysisTab/ActiveStories");
    EXPECT_EQ(app.PopUpName(), "ToastUI");
    EXPECT_EQ(app.TopName(), "");
    app.Canvas().ClosePopUp();

    app.ReachStep(2);
    app.Run(1.0);
    EXPECT_EQ(Text(d.GetAnalysisItem(A::ACTIVE_STORIES)), "2");
    EXPECT_TRUE(d.profileActiveStories->ActiveSelf());
    EXPECT_EQ(Text(d.GetAnalysisItem(A::RECENT_STORY_VIEWERS)), "9");
    EXPECT_TRUE(d.GetAnalysisItem(A::RECENT_STORY_VIEWERS)->PointIsVisible());
    EXPECT_TRUE(d.pointTabs[0]->ActiveSelf());
    stored();

    app.ReachStep(5);
    app.Run(3.0);
    stored();

    app.ReachStep(6);
    app.Run(1.0);
    EXPECT_EQ(Text(d.GetAnalysisItem(A::BLOCKED_YOU)), "1");
    EXPECT_EQ(Text(d.GetAnalysisItem(A::LOST_FOLLOWERS)), "6");
    EXPECT_EQ(Text(d.GetEngagementItem(A::NEW_FOLLOWERS)), "12");
    EXPECT_TRUE(d.GetEngagementItem(A::NEW_FOLLOWERS)->PointIsVisible());
    EXPECT_TRUE(d.pointTabs[1]->ActiveSelf());
    // The indicator hides itself at the end of the run; the loading header goes with it.
    EXPECT_FALSE(app.Indicator().IsShown());
    EXPECT_EQ(app.TopOffset(), 0.0f);
}

// A dashboard that started after a run still watches for the next one (a pull to refresh).
TEST(DashboardRunTest, ALaterRunUpdatesTheCountsAgainAtItsStepsTwoAndSix) {
    DashboardHarness app;
    app.RunCompleted();
    app.Session().newFollowers = Accounts(3);
    AnalysisController& d = app.LoadDashboard();
    EXPECT_EQ(Text(d.GetEngagementItem(A::NEW_FOLLOWERS)), "3");

    // The next run publishes as it goes; nothing shows before its steps say so.
    app.Run(10.0);
    app.Session().stories = CurrentStories(1);
    app.Session().newFollowers = Accounts(7);
    app.StartRun();
    app.Run(4.0);
    EXPECT_EQ(Text(d.GetAnalysisItem(A::ACTIVE_STORIES)), "");
    app.ReachStep(2);
    app.Run(1.0);
    EXPECT_EQ(Text(d.GetAnalysisItem(A::ACTIVE_STORIES)), "1");
    EXPECT_EQ(Text(d.GetEngagementItem(A::NEW_FOLLOWERS)), "3");
    app.ReachStep(6);
    app.Run(1.0);
    EXPECT_EQ(Text(d.GetEngagementItem(A::NEW_FOLLOWERS)), "7");
}

// A quick service finishes a run within a couple of seconds; the dashboard still shows what it found.
TEST(DashboardRunTest, ARunThatEndsWithinAFewFramesIsNotMissed) {
    DashboardHarness app;
    app.RunCompleted();
    AnalysisController& d = app.LoadDashboard();
    app.Run(2.0);
    app.Session().newFollowers = Accounts(4);
    app.StartRun();
    app.Frame();
    EXPECT_EQ(app.TopOffset(), A::LOADING_HEADER_OFFSET);
    app.ReachStep(6);
    app.Frame();
    app.Run(1.0);
    EXPECT_EQ(Text(d.GetEngagementItem(A::NEW_FOLLOWERS)), "4");
    EXPECT_EQ(app.TopOffset(), 0.0f);
}

// A failed run hides the indicator before its last step: its half-published lists are not shown, the header
// goes away, and the run after it is followed from its first step again.
TEST(DashboardRunTest, AFailedRunKeepsTheCountsAndTheNextRunIsFollowedFromItsStart) {
    DashboardHarness app;
    app.RunCompleted();
    app.Session().newFollowers = Accounts(3);
    AnalysisController& d = app.LoadDashboard();

    app.StartRun();
    d.GetElement().Rect().SetOffsetMax({0.0f, A::LOADING_HEADER_OFFSET});  // where the pull leaves it
    app.Run(4.0);
    app.ReachStep(3);
    app.Run(1.0);
    app.Session().newFollowers = Accounts(50);
    app.RunFailed();
    app.Run(2.0);
    EXPECT_EQ(app.TopOffset(), 0.0f);
    EXPECT_EQ(Text(d.GetEngagementItem(A::NEW_FOLLOWERS)), "3");

    app.Session().stories = CurrentStories(4);
    app.StartRun();
    app.Run(4.0);
    app.ReachStep(2);
    app.Run(1.0);
    EXPECT_EQ(Text(d.GetAnalysisItem(A::ACTIVE_STORIES)), "4");
    app.ReachStep(6);
    app.Run(1.0);
    EXPECT_EQ(Text(d.GetEngagementItem(A::NEW_FOLLOWERS)), "50");
}

TEST(DashboardRunTest, TheRoutineStopsWithTheDashboard) {
    DashboardHarness app;
    StoredAndFresh(app.Session());
    app.StartRun();
    app.LoadDashboard();
    app.Canvas().LoadBodyUI("StoriesUI");
    app.Frame();
    app.ReachStep(6);
    app.Run(8.0);
    EXPECT_EQ(app.Canvas().GetCurrentBodyUI()->Name(), "StoriesUI");
}

}  // namespace
}  // namespace orbilan::test
