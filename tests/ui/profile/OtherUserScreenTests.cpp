/*
 * Opens the screen of another account against the simulator and checks its texts, element states,
 * layout and the page requests it causes. The tests open the screen, wait for a condition with
 * Until() or Loaded(), and only then read values through Text() and Find(). Back() and Settle()
 * end a visit, after which its controller reference and elements must not be used. The request log
 * runs on through a whole test, so page counts add up over several visits to one account unless
 * the log is cleared.
 */
#include <gtest/gtest.h>

#include <map>

#include "SimProfiles.h"
#include "StoredHistories.h"
#include "ui/profile/OtherUserController.h"

namespace orbilan::test {
namespace {

class OtherUserScreenTest : public SimProfileTest {
protected:
    // By the time the reference is handed out the opening has settled and the profile may already
    // have landed, so tests that look at the loading state call OtherUserController::Open()
    // themselves. It throws because a gtest ASSERT needs a function returning void.
    OtherUserController& Open(const std::string& username) {
        OtherUserController* screen = OtherUserController::Open(app->Canvas(), username);
        if (!screen) throw std::runtime_error("OtherUserUI did not open");
        app->Settle();
        return *screen;
    }
    // Needs both the user and an empty pop-up name, so it stays false until the timeout for an
    // account without a profile, and while an error pop-up is open.
    bool Loaded(OtherUserController& screen) {
        return Until([&] { return screen.GetUser().has_value() && app->PopUpName().empty(); });
    }
    std::string Text(const std::string& path) { return app->TextAt("NextBody/OtherUserUI/Content/" + path); }
    host::Element* Find(const std::string& path) { return app->Top().Find("Content/" + path); }
};

TEST_F(OtherUserScreenTest, TheRelationBadgeAndTheLoadingPopUp) {
    struct Case {
        const char* username;
        const char* badge;  // empty: no badge
    };
    const Case cases[] = {{"mutual.one", "You follow each other"},
                          {"fan.two", "Follows you"},
                          {"idol.three", "You follow this account"},
                          {"stranger.four", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.username);
        OtherUserController* opened = OtherUserController::Open(app->Canvas(), c.username);
        ASSERT_NE(opened, nullptr);
        app->Frame();  // the screen starts and asks the profile; the answer comes at a later frame
        EXPECT_EQ(app->PopUpName(), "LoadingScreenUI");
        OtherUserController& screen = *opened;
        ASSERT_TRUE(Loaded(screen));
        EXPECT_EQ(Text("Profile/UserName"), c.username);
        EXPECT_EQ(Text("Stats/FollowerRatio/Number"), "2.50") << "250 followers, 100 followings";
        host::Element* badge = Find("Relation");
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->ActiveSelf(), std::string(c.badge) != "");
        if (*c.badge) {
            EXPECT_EQ(Text("Relation/Text"), c.badge);
        }
        app->Back();
        app->Settle();
    }
}

// The bio takes its lines only when there is one: without it the relation badge follows the counts closely.
TEST_F(OtherUserScreenTest, AnEmptyBioLeavesNoBlankBandBelowTheCounts) {
    struct Case {
        const char* username;
        bool bio;
    };
    for (const Case& c : {Case{"mutual.one", false}, Case{"fan.two", true}}) {
        SCOPED_TRACE(c.username);
        OtherUserController& screen = Open(c.username);
        ASSERT_TRUE(Loaded(screen));
        app->Frames(2);
        // y grows upwards, so the gap between two stacked elements is the bottom of the upper one
        // minus the top of the lower one.
        const float counts = Find("Profile/Followers")->WorldRect().Bottom();
        const float badge = Find("Relation")->WorldRect().Top();
        const float stats = Find("Stats")->WorldRect().Top();
        EXPECT_EQ(Find("Profile/Description")->ActiveSelf(), c.bio);
        if (c.bio) {
            EXPECT_GT(counts - badge, Find("Profile/Description")->WorldRect().height);
        } else {
            EXPECT_LE(counts - badge, 20.0f);
        }
        EXPECT_LT(stats, badge) << "the statistics stay below the badge";
        app->Back();
        app->Settle();
    }
}

TEST_F(OtherUserScreenTest, APrivateAccountTheUserDoesNotFollowShowsItsNoticeAndAsksNoPage) {
    OtherUserController& screen = Open("stranger.four");
    ASSERT_TRUE(Loaded(screen));
    // Time has to pass before the zero counts below mean anything, or a page request sent late
    // would go unnoticed.
    app->Run(3.0);
    // Without posts these two figures stay at a question mark, while the follower ratio needs only
    // the profile's own counts: 250 / 100.
    EXPECT_EQ(Text("Stats/EngagementRate/Number"), "?");
    EXPECT_EQ(Text("Stats/AverageLikes/Number"), "?");
    EXPECT_EQ(Text("Stats/FollowerRatio/Number"), "2.50");
    ASSERT_NE(Find("Private"), nullptr);
    EXPECT_TRUE(Find("Private")->ActiveSelf());
    EXPECT_EQ(Find("Loading"), nullptr);
    EXPECT_EQ(screen.Grid().Count(), 0u);
    EXPECT_EQ(PageRequests(304), 0u);

    // A private account the user follows is shown like a public one.
    app->Back();
    app->Settle();
    OtherUserController& followed = Open("idol.three");
    ASSERT_TRUE(Until([&] { return followed.Grid().Count() == 5; }));
    EXPECT_EQ(app->Top().Find("Content/Private"), nullptr);
}

TEST_F(OtherUserScreenTest, PagesComeAtTheBottomAndTheLastWithTheOneBeforeIt) {
    OtherUserController& fifteen = Open("mutual.one");
    ASSERT_TRUE(Until([&] { return fifteen.Grid().Count() == 15; }));
    EXPECT_FALSE(Text("Stats/AverageLikes/Number").empty());
    // All 15 posts came with the first page, so reaching the bottom must neither add posts nor
    // send a second request.
    app->ScrollToBottom(*fifteen.scrollRect);
    app->Run(2.0);
    EXPECT_EQ(fifteen.Grid().Count(), 15u);
    EXPECT_EQ(PageRequests(301), 1u);
    app->Back();
    app->Settle();

    OtherUserController& fifty = Open("fan.two");
    ASSERT_TRUE(Until([&] { return fifty.Grid().Count() == 21; }));
    // The first request brought the 21 posts shown, the second the page being held, the third the
    // page after that.
    ASSERT_TRUE(Until([&] { return PageRequests(302) == 3; })) << "the page after the held one is asked ahead";
    app->Run(1.0);
    EXPECT_EQ(fifty.Grid().Count(), 21u) << "the next page waits for the bottom";
    app->ScrollToBottom(*fifty.scrollRect);
    // The remaining 50 - 21 = 29 posts appear together from pages asked for earlier, so the
    // request count stays at three.
    ASSERT_TRUE(Until([&] { return fifty.Grid().Count() == 50; }));
    EXPECT_EQ(PageRequests(302), 3u);
    const auto posts = simulator.PostsOf(302);
    std::vector<std::string> expected;
    for (const auto& post : posts) expected.push_back(post.id);
    EXPECT_EQ(ProfileHarness::Ids(fifty.Grid().Posts()), expected);
    EXPECT_FALSE(fifty.IsMoreAvailable());
}

TEST_F(OtherUserScreenTest, AnAccountWithoutProfileOrPostsEndsItsLoading) {
    OtherUserController& gone = Open("nobody.here");
    // Loaded() would time out here, as GetUser() stays empty for a name that the simulator's
    // accounts do not include.
    ASSERT_TRUE(Until([&] { return app->PopUpName().empty(); })) << "the loading pop-up closes";
    EXPECT_FALSE(gone.GetUser());
    ASSERT_NE(Find("Unavailable"), nullptr);
    EXPECT_TRUE(Find("Unavailable")->ActiveSelf());
    app->Back();
    app->Settle();
    EXPECT_EQ(app->TopName(), "");

    OtherUserController& quiet = Open("quiet.five");
    ASSERT_TRUE(Until([&] { return !quiet.IsMoreAvailable() && PageRequests(305) == 1 && app->PopUpName().empty(); }));
    app->Run(2.0);
    EXPECT_EQ(Text("Stats/EngagementRate/Number"), "") << "no posts: the texts stay empty";
    EXPECT_EQ(Text("Stats/FollowerRatio/Number"), std::string("\u2013")) << "no followings";
}

TEST_F(OtherUserScreenTest, ClosingWhileAPageIsUnderWayLeavesNothingBehind) {
    sim::Fault hang;
    hang.endpoint = sim::Endpoint::Medias;
    hang.kind = sim::FaultKind::Hang;
    // Pages count from 0, so this holds back the answer to the second request, and the screen is
    // closed while that answer is outstanding.
    hang.page = 1;
    simulator.AddFault(hang);
    Open("fan.two");
    ASSERT_TRUE(Until([&] { return PageRequests(302) == 2; }));
    app->Back();
    app->Settle();
    EXPECT_EQ(app->TopName(), "");
    // The fetch outlives its screen: once the held answer is released a third request has to
    // follow, and no pop-up may open because of it.
    simulator.ReleaseHangs();
    ASSERT_TRUE(Until([&] { return app->Captured().Contains("Media page counting: 21") && PageRequests(302) >= 3; }));
    app->Run(2.0);
    EXPECT_EQ(app->PopUpName(), "");
}

TEST_F(OtherUserScreenTest, AFailingPageShowsOneErrorAndTheScreenGoesOn) {
    sim::Fault failing;
    failing.endpoint = sim::Endpoint::Medias;
    failing.kind = sim::FaultKind::Status;
    failing.status = 500;
    failing.page = 2;
    // Page 2 is the third page. It fails three times and then comes through, so the grid can still
    // reach 50 after the error has been shown.
    failing.times = 3;
    simulator.AddFault(failing);
    OtherUserController& screen = Open("fan.two");
    ASSERT_TRUE(Until([&] { return screen.Grid().Count() == 21; }));
    app->ScrollToBottom(*screen.scrollRect);
    ASSERT_TRUE(Until([&] { return app->PopUpName() == "ErrorUI"; }));
    ASSERT_TRUE(Until([&] { return screen.Grid().Count() == 50; }));
    EXPECT_EQ(app->PopUpName(), "ErrorUI") << "the error stays until the user closes it";
    EXPECT_EQ(app->Captured().Count("GetMediasByUserId() Errors 3"), 1u);
}

// Counts the logged requests by endpoint. One that was not asked has no entry, so callers need
// contains() before at(), which throws for a missing key.
std::map<sim::Endpoint, size_t> RequestsByEndpoint(const sim::Simulator& simulator) {
    std::map<sim::Endpoint, size_t> counts;
    for (const auto& request : simulator.Requests()) ++counts[request.endpoint];
    return counts;
}

TEST_F(OtherUserScreenTest, YourHistoryWithAnAccountThatFollowedLeftCameBackAndViewedStories) {
    // Opened first without any history: what the screen asks by itself, and where the posts begin.
    simulator.ClearRequests();
    OtherUserController& before = Open("fan.two");
    ASSERT_TRUE(Until([&] { return before.Grid().Count() == 21 && PageRequests(302) == 3; }));
    app->Run(1.0);
    EXPECT_FALSE(Find("History")->ActiveSelf()) << "no history: nothing extra";
    const auto asked = RequestsByEndpoint(simulator);
    // Kept as a copy, because the element goes away with this screen and the value is compared
    // with the next visit's heading.
    const host::Rect headingAlone = Find("PostsHeading")->WorldRect();
    app->Back();
    app->Settle();

    StoreHistoriesOfTheProfiles(app->Session(), (app->TempDir() / "data").string());

    // With the old log the count for 302 would go on from 3, and waiting for exactly three
    // requests would say nothing about this visit.
    simulator.ClearRequests();
    OtherUserController& screen = Open("fan.two");
    ASSERT_TRUE(Until([&] { return screen.Grid().Count() == 21 && PageRequests(302) == 3; }));
    app->Run(1.0);
    ASSERT_TRUE(Find("History")->ActiveSelf());
    EXPECT_EQ(Text("History/Title"), "Your history with fan.two");
    EXPECT_EQ(Text("History/Events/Value"),
              "9 Jun 2026  Came back\n20 Apr 2026  Stopped following you\n3 Mar 2026  Started following you");
    EXPECT_EQ(Text("History/Stories/Value"), "3, last on 14 Jul 2026");
    for (const auto& [endpoint, count] : RequestsByEndpoint(simulator)) {
        // Pictures follow what is in view and what the cache still holds, not the history.
        if (endpoint == sim::Endpoint::Picture) continue;
        // An endpoint missing from the first visit gets a limit of 0, so the history may bring
        // neither a new kind of request nor more of a known kind.
        EXPECT_LE(count, asked.contains(endpoint) ? asked.at(endpoint) : 0u) << sim::ToString(endpoint);
    }
    // What follows the section starts below it.
    const host::Rect history = Find("History")->WorldRect();
    const host::Rect heading = Find("PostsHeading")->WorldRect();
    // y + height is a top edge: the heading must end under the section's lower edge, and the next
    // check wants it lower than it was without a section.
    EXPECT_LT(heading.y + heading.height, history.y);
    EXPECT_LT(heading.y, headingAlone.y);
    EXPECT_LE(Find("Grid")->WorldRect().y + Find("Grid")->WorldRect().height, heading.y + 1.0f);
    app->Back();
    app->Settle();

    // Another account in the same histories has its own section; one absent from them has none.
    ASSERT_TRUE(Loaded(Open("mutual.one")));
    EXPECT_EQ(Text("History/Title"), "Your history with mutual.one");
    EXPECT_EQ(Text("History/Events/Value"),
              "1 May 2026  Stopped following you\n1 Mar 2026  Came back\n1 Mar 2026  Available again\n"
              "2 Feb 2026  Became unavailable\n5 Jan 2026  Started following you");
    EXPECT_EQ(Text("History/Stories/Value"), "2, last on 1 Aug 2026");
    app->Back();
    app->Settle();
    ASSERT_TRUE(Loaded(Open("idol.three")));
    EXPECT_FALSE(Find("History")->ActiveSelf());
}

// More stored story viewers than a frame reads: the profile comes at once, the section a frame later, moving the
// private notice down; a screen gone before the reading ends is left alone.
TEST_F(OtherUserScreenTest, ALongStoryHistoryIsReadOverFramesAndStopsWithItsScreen) {
    // These followers are made once and shared by pointer, so 10,000 stories with 100 viewers each
    // cost a million pointers but only about a hundred objects.
    FollowerList viewers;
    for (int64_t i = 0; i < 100; ++i) {
        viewers.push_back(std::make_shared<Follower>());
        viewers.back()->Id = 10'000 + i;
    }
    auto stranger = std::make_shared<Follower>();
    stranger->Id = 304;
    StoryItemDDList& stories = app->Session().MyStoriesHistory();
    for (int i = 0; i < 10'000; ++i) {  // a million viewer entries
        FollowerList seen = viewers;
        // Stories 0, 40, 80 up to 9960 have the stranger as their last viewer, which makes 10,000
        // / 40 = 250 views. Stories are an hour apart, so the last of these lies 9960 hours, or
        // 415 days, after 1 January 2026: on 20 February 2027. Starting at noon keeps a clock
        // change of an hour from moving the date.
        if (i % 40 == 0) seen.back() = stranger;
        stories.push_back(StoredStory(("s" + std::to_string(i)).c_str(), LocalNoon(2026, 1, 1) + std::chrono::hours(i),
                                      std::move(seen)));
    }

    // No settling first: the answer may land while the opening animation runs, and the reading would be done
    // before the first look. Until looks after every frame, so it returns in the frame the account arrived.
    OtherUserController* opened = OtherUserController::Open(app->Canvas(), "stranger.four");
    ASSERT_NE(opened, nullptr);
    OtherUserController& screen = *opened;
    ASSERT_TRUE(Until([&] { return screen.GetUser().has_value(); }));
    EXPECT_FALSE(Find("History")->ActiveSelf()) << "still reading";
    int frames = 0;
    // The limit of ten frames makes a reading that does not finish fail below instead of looping
    // on. Needing two or more frames shows that the work was spread out.
    for (; frames < 10 && !Find("History")->ActiveSelf(); ++frames) app->Frame();
    EXPECT_GE(frames, 2);
    ASSERT_TRUE(Find("History")->ActiveSelf());
    ASSERT_TRUE(Loaded(screen));
    EXPECT_EQ(Text("History/Stories/Value"), "250, last on 20 Feb 2027");
    EXPECT_FALSE(Find("History/Events")->ActiveSelf()) << "the first run of an account records no events";
    const host::Rect history = Find("History")->WorldRect();
    const host::Rect notice = Find("Private")->WorldRect();
    EXPECT_LT(notice.y + notice.height, history.y) << "the private notice starts below the section";
    app->Back();
    app->Settle();

    // This time ClearNextBodiesUI() removes the screen without Back(). The frames after it let any
    // reading still under way run on with its screen gone, and the reference must not be used from
    // there on.
    OtherUserController& gone = Open("stranger.four");
    ASSERT_TRUE(Until([&] { return gone.GetUser().has_value(); }));
    app->Canvas().ClearNextBodiesUI();
    app->Frames(3);
    EXPECT_EQ(app->TopName(), "");
    EXPECT_EQ(stories.size(), 10'000u);
}

}  // namespace
}  // namespace orbilan::test
