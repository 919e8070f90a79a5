#include <gtest/gtest.h>

#include "SessionFlowFixture.h"
#include "session/DiskData.h"

namespace orbilan::sessiontest {
namespace {

using AnalysisRunTest = SessionFlowTest;
using Ids64 = std::vector<int64_t>;

TEST_F(AnalysisRunTest, AFirstRunDerivesEveryListFromTheFetchedOnes) {
    int rateAppEnabled = 0;
    controller->enableRateApp = [&] { ++rateAppEnabled; };
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(FinishStartedRun());

    EXPECT_EQ(std::vector<std::string>(shell.calls.begin() + 7, shell.calls.end()),
              (std::vector<std::string>{"Indicator.SetActive on", "Indicator.InitSteps", "Indicator.ToNextStep",
                                        "Indicator.ToNextStep", "Indicator.ToNextStep", "Indicator.ToNextStep",
                                        "Indicator.ToNextStep"}));
    ASSERT_TRUE(controller->stories);
    ASSERT_EQ(controller->stories->size(), 1u);
    EXPECT_EQ(controller->newStoryViewers, 3) << "a story not stored counts with its two listed and one hidden view";
    EXPECT_TRUE(controller->otherUsersStories) << "the tray waits for the own-stories fetch to start its list";
    EXPECT_EQ(Ids(controller->followers), (Ids64{101, 102, 103, 104, 105, 106, 107, 108}));
    EXPECT_EQ(Ids(controller->followings), (Ids64{101, 102, 103, 109, 110}));
    EXPECT_EQ(Ids(controller->followersIdontFollow), (Ids64{104, 105, 106, 107, 108}));
    EXPECT_EQ(Ids(controller->followingsWhoDontFollowMe), (Ids64{109, 110}));
    EXPECT_EQ(Ids(controller->newFollowers), (Ids64{101, 102, 103})) << "exactly the feed's new followers";
    EXPECT_TRUE(controller->lostFollowers.empty());
    EXPECT_TRUE(controller->lostFollowings.empty());
    EXPECT_TRUE(controller->blockedUsers.empty());
    EXPECT_TRUE(controller->newBlockedUsers.empty());
    EXPECT_EQ(Ids(controller->profileViewers), (Ids64{104, 101, 102, 103, 105}));
    EXPECT_EQ(Ids(controller->nonFollowerViewers), (Ids64{112, 111}));
    EXPECT_EQ(controller->newProfileViewers, 7);
    for (const auto& viewer : controller->profileViewers) EXPECT_TRUE(viewer->IsNewProfileViewer) << viewer->Id;
    EXPECT_EQ(Ids(controller->secretAdmirers), (Ids64{112, 111}));
    EXPECT_EQ(controller->newSecretAdmirers, 2);
    EXPECT_EQ(rateAppEnabled, 1);
    for (const char* line : {"GetFollowers 8", "GetFollowings 5", "followersIdontFollow = 5",
                             "followingsWhoDontFollowMe = 2", "BlockedUsers = 0", "New followers = 3",
                             "Lost followers = 0", "Lost followings = 0", "NewBlockedUsers = 0"}) {
        EXPECT_EQ(capture->Count(line), 1u) << line;
    }
    EXPECT_EQ(shell.offMainThread.load(), 0);
    WaitForDownloads(1);
}

// Run 1 stores the feed's new followers; then one of them leaves, one vanishes, a stored following is dropped and
// another vanishes; later the one who left follows again.
class ChangingScenarioTest : public SessionFlowTest {
protected:
    // Replaces the base SetUp so that the simulator starts with the changed scenario. Lost and
    // vanished differ in the profile: 101 and 109 can still be looked up afterwards, 102 and 110
    // cannot.
    void SetUp() override {
        sim::Scenario scenario = SmallScenario();
        sim::RunChange second;
        second.newFollowers = Picked({111});
        second.lostFollowers = Picked({101});
        second.vanished = Picked({102, 110});
        second.lostFollowings = Picked({109});
        sim::RunChange third;
        third.newFollowers = Picked({101});
        scenario.runs = {second, third};
        StartWith(std::move(scenario));
        // Written before sign-in, so that followings are already stored when the first run starts.
        // 109 and 110 are the two that the second run takes away, one as lost and one as vanished.
        DiskData(data.Path().string(), ME, *log).SaveList(FollowerDDList{Entry(109), Entry(110)}, FileName::followings);
    }
};

TEST_F(ChangingScenarioTest, LaterRunsFindLostBlockedAndReturningFollowers) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(FinishStartedRun());
    controller->SaveNewFollowers();
    WaitForDownloads(1);

    simulator->AdvanceRun();
    simulator->ClearRequests();
    ASSERT_TRUE(RunAnalysis());

    EXPECT_FALSE(shell.Saw("OpenPopUp ErrorUI"));
    EXPECT_EQ(Ids(controller->lostFollowers), (Ids64{101})) << "a lost follower with a profile";
    EXPECT_EQ(Ids(controller->lostFollowings), (Ids64{109}));
    EXPECT_EQ(Ids(controller->blockedUsers), (Ids64{102, 110})) << "gone without a profile: blocked, not lost";
    EXPECT_EQ(Ids(controller->newBlockedUsers), (Ids64{102, 110}));
    EXPECT_EQ(Ids(controller->newFollowers), Ids64{111}) << "feed followers not in the new-follower history; 101 left";
    EXPECT_EQ(Ids(controller->oldNewFollowersDD), (Ids64{103})) << "history pruned to what the feed still reports";
    std::vector<std::string> lookups;
    for (const auto& request : simulator->Requests(sim::Endpoint::Profile)) lookups.push_back(request.path);
    EXPECT_EQ(lookups, (std::vector<std::string>{"/acct101", "/acct102", "/acct109", "/acct110"}));
    EXPECT_EQ(capture->Count("NewBlockedUsers = 2"), 1u);
    controller->SaveLostFollowers();
    controller->SaveBlockedUsers();
    ASSERT_EQ(Ids(controller->oldLostFollowersDD), (Ids64{101}));
    WaitForDownloads(2);

    simulator->AdvanceRun();
    ASSERT_TRUE(RunAnalysis());

    EXPECT_TRUE(controller->oldLostFollowersDD.empty()) << "a follower who follows again leaves the lost history";
    EXPECT_EQ(Ids(controller->blockedUsers), (Ids64{102, 110, 102})) << "the list only grows; no duplicate check";
    EXPECT_TRUE(controller->newBlockedUsers.empty()) << "both are in the stored blocked history now";
    WaitForDownloads(3);
}

// The feed still shows the follow of an account that has left again, and shows two follows of one that followed,
// left and followed again: neither is a new follower twice, and the one that left is none.
class RepeatedFollowsTest : public SessionFlowTest {
protected:
    void SetUp() override {
        sim::Scenario scenario = SmallScenario();
        scenario.activity.insert(scenario.activity.begin(), {sim::ACTIVITY_FOLLOW, 111, scenario.now - 5});
        scenario.activity.push_back({sim::ACTIVITY_FOLLOW, 102, scenario.now - 90});
        StartWith(std::move(scenario));
    }
};

TEST_F(RepeatedFollowsTest, NewFollowersAreFollowersCountedOnce) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(FinishStartedRun());

    EXPECT_EQ(Ids(controller->newFollowers), (Ids64{101, 102, 103}));
    controller->SaveNewFollowers();
    const DiskData store(data.Path().string(), ME, *log);
    EXPECT_EQ(Ids(store.LoadList<FollowerDD>(FileName::new_followers)), (Ids64{101, 102, 103}));
    EXPECT_EQ(Ids(store.LoadList<FollowerDD>(FileName::followers)), (Ids64{101, 102, 103}));
    WaitForDownloads(1);
}

// Three stored followers are gone in the second run: 102's profile is gone as well (the service answers "not
// found"), while the lookups of 101 and 104 fail for other reasons, a rate limit and a dropped connection.
class LookupFailuresTest : public SessionFlowTest {
protected:
    void SetUp() override {
        sim::Scenario scenario = SmallScenario();
        sim::RunChange change;
        change.lostFollowers = Picked({101, 104});
        change.vanished = Picked({102});
        scenario.runs.push_back(change);
        StartWith(std::move(scenario));
        DiskData(data.Path().string(), ME, *log)
            .SaveList(FollowerDDList{Entry(101), Entry(102), Entry(103), Entry(104)}, FileName::followers);
    }
};

TEST_F(LookupFailuresTest, OnlyTheServicesNotFoundMakesAnAccountBlocked) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(FinishStartedRun());
    ASSERT_TRUE(WaitForDownloads(1));
    simulator->AdvanceRun();
    sim::Fault rateLimit = MakeFault(sim::Endpoint::Profile, sim::FaultKind::Status);
    rateLimit.status = 429;
    rateLimit.key = "acct101";
    simulator->AddFault(rateLimit);
    sim::Fault dropped = MakeFault(sim::Endpoint::Profile, sim::FaultKind::Drop, -1);
    dropped.key = "acct104";
    simulator->AddFault(dropped);

    ASSERT_TRUE(RunAnalysis());

    EXPECT_FALSE(shell.Saw("OpenPopUp ErrorUI"));
    EXPECT_EQ(Ids(controller->blockedUsers), Ids64{102});
    EXPECT_EQ(Ids(controller->lostFollowers), (Ids64{101, 104})) << "a failed lookup is no block";
    WaitForDownloads(2);

    simulator->ClearFaults();
    simulator->ClearRequests();
    ASSERT_TRUE(RunAnalysis());
    std::vector<std::string> lookups;
    for (const auto& request : simulator->Requests(sim::Endpoint::Profile)) lookups.push_back(request.path);
    EXPECT_EQ(lookups, (std::vector<std::string>{"/acct101", "/acct102", "/acct104"})) << "a later run looks again";
    EXPECT_EQ(Ids(controller->lostFollowers), (Ids64{101, 104}));
    WaitForDownloads(3);
}

// Sign-in and a whole run against the service as its later answers look: the profile only from the JSON
// endpoint, no shared data on the home page, the lean members.
class LaterShapesTest : public SessionFlowTest {
protected:
    void SetUp() override {
        sim::Scenario scenario = SmallScenario();
        scenario.shapes.profile = sim::AnswerShapes::Profile::ApiOnly;
        scenario.shapes.homeWithoutSharedData = true;
        scenario.shapes.tappableObjects = true;
        scenario.shapes.othersItemsWithoutViewers = true;
        scenario.shapes.leanMembers = true;
        sim::RunChange change;
        change.lostFollowers = Picked({104});
        change.vanished = Picked({105});
        scenario.runs.push_back(change);
        StartWith(std::move(scenario));
        DiskData(data.Path().string(), ME, *log)
            .SaveList(FollowerDDList{Entry(104), Entry(105), Entry(106)}, FileName::followers);
    }
};

TEST_F(LaterShapesTest, ARunFindsWhatItFindsInTheWebShapes) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(controller->myUser);
    EXPECT_EQ(controller->myUser->Id, ME);
    ASSERT_TRUE(FinishStartedRun());
    EXPECT_FALSE(shell.Saw("OpenPopUp ErrorUI"));
    EXPECT_EQ(Ids(controller->followers), (Ids64{101, 102, 103, 104, 105, 106, 107, 108}));
    EXPECT_EQ(Ids(controller->newFollowers), (Ids64{101, 102, 103}));
    ASSERT_TRUE(WaitForDownloads(1));

    simulator->AdvanceRun();
    ASSERT_TRUE(RunAnalysis());
    EXPECT_EQ(Ids(controller->lostFollowers), Ids64{104}) << "its profile came from the JSON endpoint";
    EXPECT_EQ(Ids(controller->blockedUsers), Ids64{105}) << "the endpoint's not found, or the page's";
    EXPECT_FALSE(simulator->Requests(sim::Endpoint::WebProfileInfo).empty());
    WaitForDownloads(2);
}

struct FailingFetch {
    const char* name;
    sim::Endpoint endpoint;
    int stepsBefore;  // progress steps the run makes before the failing fetch
};

void PrintTo(const FailingFetch& c, std::ostream* os) { *os << c.name; }

class FailingFetchTest : public SessionFlowTest, public ::testing::WithParamInterface<FailingFetch> {
protected:
    void SetUp() override {
        sim::Scenario scenario = SmallScenario();
        sim::RunChange change;
        // The second run puts one new account at the front of each list, so the first id tells
        // whether a list was replaced: 111 instead of 101 for followers, 112 instead of 101 for
        // followings.
        change.newFollowers = Picked({111});
        change.newFollowings = Picked({112});
        scenario.runs.push_back(change);
        StartWith(std::move(scenario));
    }
};

TEST_P(FailingFetchTest, ShowsTheCauseAndKeepsWhatWasFetchedBefore) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(FinishStartedRun());
    const Ids64 derivedBefore = Ids(controller->followersIdontFollow);
    WaitForDownloads(1);
    simulator->AdvanceRun();
    simulator->AddFault(MakeFault(GetParam().endpoint, sim::FaultKind::NotJson, -1));

    ASSERT_TRUE(RunAnalysis());

    std::vector<std::string> expected = {"Indicator.SetActive on", "Indicator.InitSteps"};
    for (int i = 0; i < GetParam().stepsBefore; ++i) expected.push_back("Indicator.ToNextStep");
    expected.insert(expected.end(), {"Indicator.SetActive off", "OpenPopUp ErrorUI",
                                     "SetErrorPopUpText text:FAILURE_UI.ANSWER_NOT_UNDERSTOOD"});
    EXPECT_EQ(shell.calls, expected);
    EXPECT_TRUE(capture->Contains("FollowersAnalysis() failed: ")) << "the pop-up names the cause; the log what failed";
    const bool followersFetched = GetParam().stepsBefore >= 2;
    const bool followingsFetched = GetParam().stepsBefore >= 3;
    EXPECT_EQ(controller->followers.front()->Id, followersFetched ? 111 : 101);
    EXPECT_EQ(controller->followings.front()->Id, followingsFetched ? 112 : 101);
    EXPECT_EQ(Ids(controller->followersIdontFollow), derivedBefore) << "derived lists keep the last run's values";
    EXPECT_EQ(Ids(controller->profileViewers), (Ids64{104, 101, 102, 103, 105})) << "the last run's, as its count";
    EXPECT_FALSE(capture->Contains("followersIdontFollow = 6"));
    EXPECT_EQ(shell.offMainThread.load(), 0);
    WaitForDownloads(2);
}

// The service asks the run to wait in the middle of the follower pages, as long as its Retry-After says, twice;
// the run shows and logs each wait, goes on with the page it stopped at and finishes as without the wait.
TEST_F(AnalysisRunTest, ARateLimitInTheFollowerPagesIsWaitedOutAndTheRunFinishes) {
    sim::Fault window = MakeFault(sim::Endpoint::Followers, sim::FaultKind::RateLimit, 2);
    window.page = 1;
    window.retryAfter = 90;
    simulator->AddFault(window);
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(FinishStartedRun());

    EXPECT_FALSE(shell.Saw("OpenPopUp ErrorUI"));
    EXPECT_EQ(Ids(controller->followers), (Ids64{101, 102, 103, 104, 105, 106, 107, 108}));
    const std::vector<double> delays = clock->Delays();
    EXPECT_EQ(std::count(delays.begin(), delays.end(), 90.0), 2) << "the waits the service asked";
    EXPECT_EQ(std::count(shell.calls.begin(), shell.calls.end(),
                         std::string("Indicator.ShowNotice text:FAILURE_UI.RATE_LIMIT_WAIT")),
              2);
    EXPECT_EQ(shell.calls.back(), "Indicator.ToNextStep");
    EXPECT_EQ(capture->Count("text:FAILURE_UI.RATE_LIMIT_WAIT"), 2u) << "logged for the console";
    // The page asked again after each wait is the one that was refused.
    const auto pages = simulator->Requests(sim::Endpoint::Followers);
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(pages[1].Query("variables"), pages[2].Query("variables"));
    EXPECT_EQ(pages[2].Query("variables"), pages[3].Query("variables"));
    EXPECT_EQ(shell.offMainThread.load(), 0);
    WaitForDownloads(1);
}

// The feed fails at its fifth entry after the first run's new followers were stored: what the feed had sorted by
// then is no result of a run, so a dashboard made afterwards finds the first run's lists, which agree with the
// stored history and with the counts.
TEST_F(AnalysisRunTest, AFeedReadInPartLeavesTheLastRunsResults) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(FinishStartedRun());
    ASSERT_TRUE(WaitForDownloads(1));
    controller->SaveNewFollowers();
    const int32_t viewersCount = controller->newProfileViewers;
    sim::Fault brokenEntry = MakeFault(sim::Endpoint::Activity, sim::FaultKind::NullMember);
    brokenEntry.member = "/graphql/user/activity_feed/edge_web_activity_feed/edges/4/node/user";
    simulator->AddFault(brokenEntry);

    ASSERT_TRUE(RunAnalysis());

    ASSERT_TRUE(shell.Saw("OpenPopUp ErrorUI"));
    EXPECT_TRUE(controller->newFollowers.empty()) << "stored new followers shown as new again";
    EXPECT_EQ(Ids(controller->profileViewers), (Ids64{104, 101, 102, 103, 105}));
    EXPECT_EQ(Ids(controller->nonFollowerViewers), (Ids64{112, 111}));
    EXPECT_EQ(controller->newProfileViewers, viewersCount);
    WaitForDownloads(2);
}

// The cases stand in the order in which a run makes its fetches, and stepsBefore has to follow
// that order. The name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(EachFetch, FailingFetchTest,
                         ::testing::Values(FailingFetch{"Stories", sim::Endpoint::OwnStories, 0},
                                           FailingFetch{"Followers", sim::Endpoint::Followers, 1},
                                           FailingFetch{"Followings", sim::Endpoint::Followings, 2},
                                           FailingFetch{"ActivityFeed", sim::Endpoint::Activity, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbilan::sessiontest
