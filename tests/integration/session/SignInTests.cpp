/*
 * Checks the password sign-in from the login request to the first analysis run, and what sign-out
 * leaves behind. The tests put faults on one endpoint of the simulator, sign in, and compare the
 * exact screen calls, so an extra pop-up or a wrong order fails as well. Refusals by the service,
 * failures to reach it and unusable profiles must each end with their own message and load no
 * stored data. The last tests sign a second account in on the same controller and data folder,
 * against a second simulator, to show that lists, screens and files of the two stay apart.
 */
#include <gtest/gtest.h>

#include "SessionFlowFixture.h"
#include "session/DiskData.h"

namespace orbilan::sessiontest {
namespace {

using SignInTest = SessionFlowTest;

TEST_F(SignInTest, SignsInLoadsTheStoredListsAndStartsARun) {
    // A stored list of this account must be loaded; a missing one must still give an empty list.
    DiskData(data.Path().string(), ME, *log).SaveList(FollowerDDList{Entry(104)}, FileName::block_users);

    ASSERT_TRUE(SignIn());

    ASSERT_TRUE(controller->myUser);
    EXPECT_EQ(controller->myUser->Id, ME);
    EXPECT_EQ(Ids(controller->oldBlockUsersDD), std::vector<int64_t>{104});
    // No followers file was stored for this account, so this is the missing-list half of the test.
    EXPECT_TRUE(controller->oldFollowersDD.empty());
    const std::vector<std::string> expected = {"PopNextBodyUI",         "ClosePopUp",      "Indicator.SetActive on",
                                               "Indicator.InitSteps",   "Indicator.Show on", "LoadBodyUI AnalysisUI",
                                               "ShowFooter on"};
    ASSERT_GE(shell.calls.size(), expected.size());
    // Only the first seven calls are compared, because the started run may already have added its
    // own. The size check above keeps the end iterator within the list.
    EXPECT_EQ(std::vector<std::string>(shell.calls.begin(), shell.calls.begin() + expected.size()), expected);
    EXPECT_EQ(capture->Count("LoadDataDisk = 5000"), 1u);
    EXPECT_EQ(capture->Count("My full name Me Myself"), 1u);

    ASSERT_TRUE(FinishStartedRun());
    EXPECT_FALSE(shell.Saw("OpenPopUp ErrorUI"));
    EXPECT_FALSE(capture->AllText().find(ME_PASSWORD) != std::string::npos) << "the password reached the log";
    EXPECT_EQ(shell.offMainThread.load(), 0);
    // Lets the post download finish before the fixture is torn down.
    WaitForDownloads(1);
}

struct RefusedCase {
    const char* name;
    bool blocked;
    const char* password;
    std::optional<int> loginStatus;  // a fault on the login endpoint
    const char* message;
    // Whether the login call is expected to throw. A refusal is an answer from the service and not
    // an exception, so it is false in both cases.
    bool logsLoginError;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// The scenario is handed to the simulator when it is built, so the blocked flag has to be set here
// and not in the test body.
class RefusedSignInTest : public SessionFlowTest, public ::testing::WithParamInterface<RefusedCase> {
protected:
    void SetUp() override {
        sim::Scenario scenario = SmallScenario();
        scenario.blocked = GetParam().blocked;
        StartWith(std::move(scenario));
    }
};

TEST_P(RefusedSignInTest, ShowsTheFormsMessageAndLoadsNothing) {
    const RefusedCase& c = GetParam();
    if (c.loginStatus) {
        sim::Fault fault = MakeFault(sim::Endpoint::Login, sim::FaultKind::Status);
        fault.status = *c.loginStatus;
        simulator->AddFault(fault);
    }

    ASSERT_TRUE(SignIn(ME_NAME, c.password));

    // The whole list is compared: no indicator, no dashboard and no error pop-up may appear next
    // to the form's message.
    EXPECT_EQ(shell.calls, (std::vector<std::string>{std::string("ShowLogError ") + c.message, "ClosePopUp"}));
    EXPECT_FALSE(controller->myUser);
    EXPECT_EQ(capture->Count("LogIn() Exception in instagram.Login()"), c.logsLoginError ? 1u : 0u);
    EXPECT_FALSE(capture->Contains("LoadDataDisk"));
    // A refused login must end the flow before the profile is asked for.
    EXPECT_TRUE(simulator->Requests(sim::Endpoint::Profile).empty());
}

// The blocked case uses the right password, so its message can come only from the block.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSignInTest,
    ::testing::Values(
        RefusedCase{"WrongPassword", false, "not-it", std::nullopt, "text:LOGININSTAGRAM_UI.INCORRECT_PASSWORD", false},
        RefusedCase{"Blocked", true, ME_PASSWORD, std::nullopt, "text:LOGININSTAGRAM_UI.USER_BLOCKED", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A sign-in that never got the service's verdict: the message names what kept it, never the wrong password.
// Passing failures are sent again, so only one that stays ends the sign-in.
struct UnreachableCase {
    const char* name;
    // A negative times means that the fault stays; the test also derives the allowed number of
    // logins from it.
    sim::Fault fault;
    const char* key;
};
void PrintTo(const UnreachableCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* NO_CONNECTION = "ERROR_UI.ERROR_CONNECTION";
// Table entries must use this constant and not repeat its text, because the test compares the key
// by pointer.
constexpr const char* RATE_LIMITED = "FAILURE_UI.RATE_LIMITED";
constexpr const char* SERVICE_FAILED = "FAILURE_UI.SERVICE_FAILED";
constexpr const char* NOT_UNDERSTOOD = "FAILURE_UI.ANSWER_NOT_UNDERSTOOD";

// Faults with times -1 outlast the retries. Those without it spoil the answer to a login, which is
// not sent again, so they end the sign-in without having to stay.
const UnreachableCase UNREACHABLE_CASES[] = {
    {"HomeRateLimited", {.endpoint = sim::Endpoint::Home, .kind = sim::FaultKind::Status, .status = 429, .times = -1},
     RATE_LIMITED},
    {"HomeUnavailable", {.endpoint = sim::Endpoint::Home, .kind = sim::FaultKind::Status, .status = 503, .times = -1},
     SERVICE_FAILED},
    {"HomeDropped", {.endpoint = sim::Endpoint::Home, .kind = sim::FaultKind::Drop, .times = -1}, NO_CONNECTION},
    {"LoginRateLimited",
     {.endpoint = sim::Endpoint::Login, .kind = sim::FaultKind::Status, .status = 429, .times = -1}, RATE_LIMITED},
    {"LoginServerError",
     {.endpoint = sim::Endpoint::Login, .kind = sim::FaultKind::Status, .status = 500, .times = -1}, SERVICE_FAILED},
    {"LoginNotJson", {.endpoint = sim::Endpoint::Login, .kind = sim::FaultKind::NotJson}, NOT_UNDERSTOOD},
    {"LoginTruncated", {.endpoint = sim::Endpoint::Login, .kind = sim::FaultKind::Truncated}, NOT_UNDERSTOOD},
    {"LoginVerdictNull", {.endpoint = sim::Endpoint::Login, .kind = sim::FaultKind::NullMember, .member = "/authenticated"},
     NOT_UNDERSTOOD},
    {"LoginVerdictMissing",
     {.endpoint = sim::Endpoint::Login, .kind = sim::FaultKind::MissingMember, .member = "/authenticated"},
     NOT_UNDERSTOOD},
    {"LoginDropped", {.endpoint = sim::Endpoint::Login, .kind = sim::FaultKind::Drop, .times = -1}, NO_CONNECTION},
    {"LoginHangs", {.endpoint = sim::Endpoint::Login, .kind = sim::FaultKind::Hang, .times = -1}, NO_CONNECTION},
    {"UsernameServerError",
     {.endpoint = sim::Endpoint::Username, .kind = sim::FaultKind::Status, .status = 500, .times = -1},
     SERVICE_FAILED},
};

class UnreachableSignInTest : public SessionFlowTest, public ::testing::WithParamInterface<UnreachableCase> {
protected:
    void SetUp() override {
        // A hang ends in a dropped connection soon, as a peer that gives up would.
        sim::SimulatorOptions options;
        // Well below the client's request timeout of 3000 ms, so a hung request ends by the
        // dropped connection and not by the timeout.
        options.hangLimit = std::chrono::milliseconds(300);
        // Built here and not through StartWith, which takes no simulator options; the remaining
        // steps keep its order.
        simulator = std::make_unique<sim::Simulator>(SmallScenario(), options);
        simulator->Start();
        log->AddSink(capture);
        controller = MakeController(simulator->Origin());
        GameManager::Register(*controller, nullptr, shell, nullptr, localizer);
    }
};

TEST_P(UnreachableSignInTest, ShowsItsCauseAndSendsTheLoginNoMoreThanItsRetries) {
    const UnreachableCase& c = GetParam();
    simulator->AddFault(c.fault);

    ASSERT_TRUE(SignIn());

    std::vector<std::string> expected{"OpenPopUp ErrorUI", std::string("SetErrorPopUpText text:") + c.key};
    // Each wait for a rate limit is shown on the indicator and cleared when the request goes again.
    if (c.key == RATE_LIMITED) {
        std::vector<std::string> notices;
        // Five waits lie between six sends, and each wait gives two notices, so ten calls come
        // before the pop-up.
        for (int i = 0; i < 5; ++i) {
            notices.push_back("Indicator.ShowNotice text:FAILURE_UI.RATE_LIMIT_WAIT");
            notices.push_back("Indicator.ShowNotice ");
        }
        // Placed in front because the waits are over before the error is shown.
        expected.insert(expected.begin(), notices.begin(), notices.end());
    }
    EXPECT_EQ(shell.calls, expected);
    EXPECT_FALSE(controller->myUser);
    EXPECT_EQ(capture->Count("LogIn() Exception in instagram.Login()"), 1u);
    EXPECT_FALSE(capture->Contains("LoadDataDisk"));
    // The transport never sends a sign-in again behind the app's back; the app sends it again only after a
    // failure that was not the service's verdict.
    const bool passing = c.fault.times < 0;
    // Six sends are the first and five after rate-limit waits; four are the first and three
    // retries; an answer that was not understood gets one.
    const size_t sends = c.key == RATE_LIMITED ? 6u : passing ? 4u : 1u;
    // An upper bound, since a case whose fault lies on the home page or the username need not
    // reach the login that often.
    EXPECT_LE(simulator->Requests(sim::Endpoint::Login).size(), sends);
    // No error page's body reaches the log.
    EXPECT_FALSE(capture->Contains("<!DOCTYPE")) << capture->AllText();
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreachableSignInTest, ::testing::ValuesIn(UNREACHABLE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A profile without an account id would sign in as an account 0 and store its lists under that name.
TEST_F(SignInTest, AProfileWithoutAnIdEndsInAnAnswerNotUnderstood) {
    // The fault stays, so trying the profile again cannot bring an id.
    sim::Fault fault = MakeFault(sim::Endpoint::Profile, sim::FaultKind::NullMember, -1);
    fault.member = "/entry_data/ProfilePage/0/graphql/user/id";
    simulator->AddFault(fault);

    ASSERT_TRUE(SignIn());

    EXPECT_FALSE(controller->myUser);
    EXPECT_EQ(capture->Count("LogIn() myUser empty."), 1u);
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"OpenPopUp ErrorUI",
                                                     "SetErrorPopUpText text:FAILURE_UI.ANSWER_NOT_UNDERSTOOD"}));
    EXPECT_FALSE(capture->Contains("LoadDataDisk"));
    // Names in the data folder stand for stored files; a sign-in without an id must not create
    // one.
    EXPECT_TRUE(data.Names().empty());
}

// Each attempt at the profile sends its request up to four times; five failures in a row cost one attempt.
TEST_F(SignInTest, AProfileThatFailsFiveTimesIsFetchedOnTheSecondAttempt) {
    sim::Fault fault = MakeFault(sim::Endpoint::Profile, sim::FaultKind::Status, 5);
    // Aims the fault at this account's own profile.
    fault.key = ME_NAME;
    simulator->AddFault(fault);

    ASSERT_TRUE(SignIn());

    ASSERT_TRUE(controller->myUser);
    EXPECT_EQ(capture->Count("LogIn() Exception in GetAccount()"), 1u);
    EXPECT_FALSE(capture->Contains("LogIn() myUser empty."));
    // The first attempt uses up four failures. The second meets the fifth and then succeeds, which
    // makes 4 + 2 = 6 requests and one logged exception.
    EXPECT_EQ(simulator->Requests(sim::Endpoint::Profile).size(), 6u);
    EXPECT_GE(engine.Time(), 1.5) << "a wait of 1.5 s between the attempts";
    EXPECT_TRUE(shell.Saw("LoadBodyUI AnalysisUI"));
    ASSERT_TRUE(FinishStartedRun());
    WaitForDownloads(1);
}

TEST_F(SignInTest, AProfileThatNeverComesEndsInTheServiceFailure) {
    sim::Fault fault = MakeFault(sim::Endpoint::Profile, sim::FaultKind::Status, -1);
    fault.key = ME_NAME;
    simulator->AddFault(fault);

    ASSERT_TRUE(SignIn());

    EXPECT_FALSE(controller->myUser);
    // One log line for each failed attempt, while the empty user is reported once, after the last.
    EXPECT_EQ(capture->Count("LogIn() Exception in GetAccount()"), 3u);
    EXPECT_EQ(capture->Count("LogIn() myUser empty."), 1u);
    EXPECT_GE(engine.Time(), 4.5) << "a wait of 1.5 s after each of the three attempts";
    EXPECT_EQ(shell.calls,
              (std::vector<std::string>{"OpenPopUp ErrorUI", "SetErrorPopUpText text:FAILURE_UI.SERVICE_FAILED"}));
    EXPECT_FALSE(capture->Contains("LoadDataDisk"));
    EXPECT_TRUE(simulator->Requests(sim::Endpoint::OwnStories).empty()) << "no analysis after a failed sign-in";
}

TEST_F(SignInTest, AnotherAccountAfterSignOutSeesOnlyItsOwnFiles) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(FinishStartedRun());
    controller->SaveNewFollowers();
    // These are the three accounts with follow activities in SmallScenario. Having them in memory
    // and on disk gives the second sign-in something that could leak.
    ASSERT_EQ(Ids(controller->oldFollowersDD), (std::vector<int64_t>{101, 102, 103}));
    WaitForDownloads(1);

    controller->Logout();
    EXPECT_EQ(shell.calls.back(), "LoadBodyUI LoginUI");

    constexpr int64_t OTHER = 6000;
    sim::Simulator other(SmallScenario(OTHER, "other.orbilan"));
    other.Start();
    // Account 777 is in neither scenario, so it can reach the lists only from this file.
    DiskData(data.Path().string(), OTHER, *log)
        .SaveList(FollowerDDList{Entry(777)}, FileName::lost_followers);
    // The same controller goes on with the other simulator, so whatever it kept in memory from the
    // first account would show below.
    controller->SetServiceConfig(ServiceConfig::Defaults().WithOrigin(other.Origin()));

    ASSERT_TRUE(SignIn("other.orbilan", ME_PASSWORD));

    ASSERT_TRUE(controller->myUser);
    EXPECT_EQ(controller->myUser->Id, OTHER);
    EXPECT_TRUE(controller->oldFollowersDD.empty()) << "the first account's stored followers leaked";
    EXPECT_TRUE(controller->oldNewFollowersDD.empty());
    EXPECT_EQ(Ids(controller->oldLostFollowersDD), std::vector<int64_t>{777});
    EXPECT_TRUE(other.Requests(sim::Endpoint::Login).size() == 1u);
    ASSERT_TRUE(FinishStartedRun());
    // The count covers the whole test: one download for each account.
    WaitForDownloads(2);
    // The first account's files are untouched by the second one's session.
    EXPECT_EQ(DiskData(data.Path().string(), ME, *log).LoadList<FollowerDD>(FileName::followers).size(), 3u);
}

// Account A signs out while its run is still reading the activity feed and its post download is under way, and
// account B signs in at once. Nothing of A's session may reach B's lists, B's screens or B's files afterwards.
TEST_F(SignInTest, SignOutEndsEveryPieceOfWorkOfTheAccount) {
    simulator->AddFault(MakeFault(sim::Endpoint::Activity, sim::FaultKind::Hang));
    sim::Fault pageHang = MakeFault(sim::Endpoint::Medias, sim::FaultKind::Hang);
    // Pages count from 0, so the first page arrives and the second one hangs, with part of the
    // posts already fetched.
    pageHang.page = 1;
    simulator->AddFault(pageHang);
    ASSERT_TRUE(SignIn());
    // Waits until both requests have reached the simulator; signing out earlier would not catch
    // the run and the download in the middle.
    ASSERT_TRUE(engine.StepUntil([&] {
        return !simulator->Requests(sim::Endpoint::Activity).empty() &&
               simulator->Requests(sim::Endpoint::Medias).size() >= 2;
    }, FRAME, 20000));
    controller->Logout();

    constexpr int64_t OTHER = 6000;
    sim::Scenario otherScenario = SmallScenario(OTHER, "other.orbilan");
    // B's data differs from A's in each list checked below: three followers against eight, one new
    // follower against three, three posts against six. A leak therefore shows as a wrong number or
    // id.
    otherScenario.followers = {104, 105, 106};
    otherScenario.followings = {104};
    otherScenario.activity = {{sim::ACTIVITY_FOLLOW, 106, otherScenario.now - 30}};
    otherScenario.posts.resize(3);
    sim::Simulator other(otherScenario);
    other.Start();
    // B's stored follower 109 has left B; A never had it, so A's run would take it for lost as well.
    DiskData(data.Path().string(), OTHER, *log).SaveList(FollowerDDList{Entry(109)}, FileName::followers);
    controller->SetServiceConfig(ServiceConfig::Defaults().WithOrigin(other.Origin()));

    ASSERT_TRUE(SignIn("other.orbilan", ME_PASSWORD));
    // Released only after B has signed in, so A's late answers arrive while B's lists and screens
    // are in use.
    simulator->ReleaseHangs();
    ASSERT_TRUE(engine.StepUntil([&] { return capture->Contains("NewBlockedUsers = "); }, FRAME, 20000));
    // WaitForDownloads looks for six posts, so the line for B's three is awaited directly.
    ASSERT_TRUE(engine.StepUntil([&] { return capture->Contains(">>> GetMyMedias() 3"); }, FRAME, 20000));
    // Time for anything of A's session still under way to finish.
    engine.StepUntil([] { return false; }, FRAME, 200);

    EXPECT_FALSE(shell.Saw("OpenPopUp ErrorUI")) << "A's run reported its failure on B's screens";
    EXPECT_EQ(Ids(controller->followers), (std::vector<int64_t>{104, 105, 106}));
    // B follows 104 alone, which leaves 105 and 106 of its three followers.
    EXPECT_EQ(Ids(controller->followersIdontFollow), (std::vector<int64_t>{105, 106}));
    EXPECT_EQ(Ids(controller->newFollowers), std::vector<int64_t>{106});
    // Account 109 is in B's stored list but not among the followers just read.
    EXPECT_EQ(Ids(controller->lostFollowers), std::vector<int64_t>{109});
    EXPECT_TRUE(controller->blockedUsers.empty());
    EXPECT_EQ(capture->Count("New followers = 1"), 1u);
    EXPECT_FALSE(capture->Contains("New followers = 3")) << "A's run published";
    EXPECT_EQ(controller->medias.size(), 3u);
    EXPECT_EQ(controller->mediasState, MediasState::END);
    EXPECT_EQ(capture->Count(">>> GetMyMedias() 6"), 0u) << "A's posts were published";
    // These are the requests to A's simulator, so each must be for A's own profile.
    for (const auto& request : simulator->Requests(sim::Endpoint::Profile)) {
        EXPECT_EQ(request.path, std::string("/") + ME_NAME) << "a lookup of B's history on A's session";
    }
    // Saving now writes whatever the lists hold, so a mix of the two accounts would show in B's
    // file, and a save under the wrong account in A's.
    controller->SaveNewFollowers();
    EXPECT_EQ(Ids(DiskData(data.Path().string(), OTHER, *log).LoadList<FollowerDD>(FileName::new_followers)),
              std::vector<int64_t>{106});
    EXPECT_TRUE(DiskData(data.Path().string(), ME, *log).LoadList<FollowerDD>(FileName::new_followers).empty());
    EXPECT_EQ(shell.offMainThread.load(), 0);
}

}  // namespace
}  // namespace orbilan::sessiontest
