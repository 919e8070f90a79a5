#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DashboardHarness.h"
#include "DashboardTestData.h"
#include "host/scene/Animator.h"

namespace orbilan::test {
namespace {

using A = AnalysisController;

TEST(DashboardTapsTest, EveryEntryAndButtonOpensItsScreen) {
    DashboardHarness app;
    app.RunCompleted();
    app.Session().stories = CurrentStories(2);
    AnalysisController& d = app.LoadDashboard();
    struct Case {
        int tab;
        std::string path;
        std::string opens;
    };
    const std::vector<Case> cases = {
        {0, "Content/Profile", "UserUI"},
        {0, "Content/Profile/Growth", "GrowthUI"},
        {0, "TitleBar/Search", "SearchUI"},
        {0, "TitleBar/Settings", "SettingsUI"},
        {0, "Content/Tabs/AnalysisTab/ActiveStories", "ActiveStoryUI"},
        {0, "Content/Tabs/AnalysisTab/NotFollowingYouBack", "NotFollowingYouBackUI"},
        {0, "Content/Tabs/AnalysisTab/BlockedYou", "BlockedYouUI"},
        {0, "Content/Tabs/AnalysisTab/LostFollowers", "LostFollowersUI"},
        {0, "Content/Tabs/AnalysisTab/ProfileViewers", "ProfileViewersUI"},
        {0, "Content/Tabs/AnalysisTab/RecentStoryViewers", "RecentStoryViewersUI"},
        {0, "Content/Tabs/AnalysisTab/NotFollowingBack", "NotFollowingBackUI"},
        {1, "Content/Tabs/EngagementTab/NewFollowers", "NewFollowersUI"},
        {1, "Content/Tabs/EngagementTab/MostLeastLiked", "PostsLikedMostLeastUI"},
        {1, "Content/Tabs/EngagementTab/WhoLikedYou", "UserWhoHaveLikedYouUI"},
        {1, "Content/Tabs/EngagementTab/SecretAdmirers", "SecretAdmirersUI"},
        {1, "Content/Tabs/EngagementTab/DeletedTaggedPost", "DeletedTaggedPostUI"},
        {1, "Content/Tabs/EngagementTab/DeletedLikesComments", "UserWhoHaveDeletedLikesCommentsUI"},
        {1, "Content/Tabs/EngagementTab/ILikeButDontFollow", "ILikeButDontFollowUI"},
    };
    for (const Case& c : cases) {
        d.ClickTab(c.tab);
        app.Frame();
        app.Tap(c.path);
        EXPECT_EQ(app.TopName(), c.opens) << c.path;
        EXPECT_EQ(app.PopUpName(), "") << c.path;
        app.Canvas().ClearNextBodiesUI();
        app.Frame();
    }
}

TEST(DashboardTapsTest, ActiveStoriesWithoutCurrentStoriesOpensTheToast) {
    DashboardHarness app;
    app.RunCompleted();
    app.LoadDashboard();
    app.Tap("Content/Tabs/AnalysisTab/ActiveStories");
    EXPECT_EQ(app.PopUpName(), "ToastUI");
    EXPECT_EQ(app.TopName(), "");
}

// The engagement panel wakes for the first time when its tab is shown; the counts set while it slept stay.
TEST(DashboardTapsTest, TabsSwitchPanelsAndTheBarAndKeepCountsSetWhileHidden) {
    DashboardHarness app;
    app.RunCompleted();
    app.Session().newFollowers = Accounts(12345);
    AnalysisController& d = app.LoadDashboard();
    ASSERT_FALSE(d.tabs[1]->ActiveSelf());
    const float underlineAt0 = app.Require("Content/TabBar/Underline").Rect().anchoredPosition.x;

    app.Tap("Content/TabBar/Tab1");
    // Two quarter-second frames, time for the underline to move before its position is read.
    app.Run(0.5);
    EXPECT_TRUE(d.tabs[1]->ActiveSelf());
    EXPECT_FALSE(d.tabs[0]->ActiveSelf());
    EXPECT_EQ(d.barAnimator->GetInteger(A::TAB_PARAMETER), 1);
    EXPECT_GT(app.Require("Content/TabBar/Underline").Rect().anchoredPosition.x, underlineAt0);
    // A count of 12345 is shortened to this text rather than written out.
    EXPECT_EQ(d.GetEngagementItem(A::NEW_FOLLOWERS)->GetPointText(), "+9K");
    EXPECT_TRUE(d.GetEngagementItem(A::NEW_FOLLOWERS)->PointIsVisible());

    app.Tap("Content/TabBar/Tab0");
    app.Run(0.5);
    EXPECT_TRUE(d.tabs[0]->ActiveSelf());
    EXPECT_FALSE(d.tabs[1]->ActiveSelf());
    // Exact equality: the underline has to return to its starting position, not just near it.
    EXPECT_EQ(app.Require("Content/TabBar/Underline").Rect().anchoredPosition.x, underlineAt0);
}

}  // namespace
}  // namespace orbilan::test

namespace orbilan::test {
namespace {

// The rate prompt's element sits on the canvas beside the layers, off until a completed run switches it on.
TEST(DashboardSceneTest, TheRatePromptElementWaitsDisabledOnTheCanvas) {
    DashboardHarness app;
    app.LoadDashboard();
    host::Element* rateApp = app.Canvas().GetElement().FindChild("RateApp");
    ASSERT_NE(rateApp, nullptr);
    EXPECT_FALSE(rateApp->ActiveSelf());
}

}  // namespace
}  // namespace orbilan::test
