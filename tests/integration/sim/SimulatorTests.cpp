#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <unordered_set>

#include "SimTestClient.h"
#include "sim/Simulator.h"

namespace {

using nlohmann::json;
using simtest::Browser;
using simtest::GraphQl;

constexpr const char* PASSWORD = "p&ss=w rd+\xC3\xB1";
constexpr int64_t ME = 1790000001;

// What the web page's pattern `_sharedData = (.*?);</script>` takes: up to the first ";</script>", on one line.
std::string SharedData(const std::string& page) {
    const std::string start = "_sharedData = ";
    const size_t from = page.find(start);
    // A page without the assignment gives an empty string, on which json::parse in the caller
    // throws.
    if (from == std::string::npos) return {};
    const size_t to = page.find(";</script>", from);
    const std::string data = page.substr(from + start.size(), to - from - start.size());
    // The dot in the pattern does not match a line break, so data that spans lines counts as not
    // found.
    return data.find('\n') == std::string::npos ? data : std::string();
}

// The extra text is pasted in before the closing brace, so it has to begin with a comma followed
// by the new members.
std::string TestScenario(const std::string& extra = "") {
    return R"({"seed": 7, "now": 1700000000, "pageSize": 50, "mediaPageSize": 24,
      "account": {"id": "1790000001", "username": "me.test", "password": "p&ss=w rd+\u00f1", "fullName": "Me Test",
                  "biography": "quotes \" and a;</script> inside"},
      "strangers": 20,
      "followers": {"count": 137},
      "followings": {"count": 40, "fromFollowers": 25},
      "posts": {"count": 30},
      "stories": {"count": 2, "viewers": 10, "hidden": 2},
      "tray": {"count": 14},
      "activity": {"follows": 3, "likes": 5},
      "runs": [{"newFollowers": 3, "lostFollowers": 2, "vanished": 1}])" +
           extra + "}";
}

class SimTest : public ::testing::Test {
protected:
    // The tests call this themselves instead of relying on SetUp, because the scenario and the
    // options differ between them.
    void Boot(const std::string& scenario = TestScenario(), sim::SimulatorOptions options = {}) {
        simulator = std::make_unique<sim::Simulator>(sim::Scenario::FromJson(scenario), options);
        simulator->Start();
    }

    std::unique_ptr<Browser> SignedIn() {
        auto browser = std::make_unique<Browser>(*simulator);
        auto answer = browser->SignIn("me.test", PASSWORD);
        // EXPECT is used because ASSERT macros need a function that returns void. The answer is
        // tested first, since a failed request has no response to read.
        EXPECT_TRUE(answer && answer->status == 200 && answer->body.find("\"authenticated\":true") != std::string::npos);
        return browser;
    }

    // The default for first is the largest signed 32-bit number, a request for everything at once.
    // An empty after asks for the first page.
    static std::string FollowersPage(const std::string& after, const std::string& first = "2147483647") {
        return GraphQl(sim::FOLLOWERS_QUERY_HASH, {{"id", std::to_string(ME)}, {"first", first}, {"after", after}});
    }

    // Pages through one whole follower listing and returns the ids in order.
    static std::vector<int64_t> ListFollowers(Browser& browser, std::vector<size_t>* pageSizes = nullptr) {
        std::vector<int64_t> ids;
        std::string after;
        // Bounds the loop, so a server that kept announcing a next page would not hang the test.
        for (int guard = 0; guard < 100; ++guard) {
            const json page = browser.GetJson(FollowersPage(after));
            const json& edge = page.at("data").at("user").at("edge_followed_by");
            for (const auto& e : edge.at("edges")) ids.push_back(std::stoll(e.at("node").at("id").get<std::string>()));
            if (pageSizes) pageSizes->push_back(edge.at("edges").size());
            if (!edge.at("page_info").at("has_next_page").get<bool>()) {
                // The last page carries a null cursor. The loop has to leave here, because reading
                // null as a string below would throw.
                EXPECT_TRUE(edge.at("page_info").at("end_cursor").is_null());
                break;
            }
            after = edge.at("page_info").at("end_cursor").get<std::string>();
        }
        return ids;
    }

    std::unique_ptr<sim::Simulator> simulator;
};

TEST_F(SimTest, SignInChecksTokenHeaderCookieAndFormThenOpensASession) {
    Boot();
    {
        // Without a session the query endpoint answers 403, while a profile page redirects to the
        // login page and names the wanted path in next. httplib does not follow redirects unless
        // told to, so the 302 itself is visible.
        Browser stranger(*simulator);
        EXPECT_EQ(stranger.Get(FollowersPage(""))->status, 403);
        const auto profile = stranger.Get("/me.test");
        EXPECT_EQ(profile->status, 302);
        EXPECT_EQ(profile->get_header_value("Location"), "/accounts/login/?next=/me.test/");
    }

    Browser browser(*simulator);
    const auto home = browser.Get("/");
    ASSERT_EQ(home->status, 200);
    const std::string token = simulator->CsrfToken();
    EXPECT_NE(home->body.find("csrf_token\":\"" + token + "\""), std::string::npos);
    EXPECT_EQ(browser.Cookie("csrftoken"), token);

    const std::string form = "username=me.test&password=" + Browser::Encode(PASSWORD);
    struct Refusal {
        const char* name;
        httplib::Headers headers;
        std::string body;
        int status;
        const char* answer;
    };
    // The first two cases send the right form and fail on the token alone. Wrong credentials are
    // answered with status 200, so a client has to read the body to notice them, while a form
    // without a password is a 400.
    const Refusal refusals[] = {
        {"no token header", {}, form, 403, "CSRF"},
        {"wrong token header", {{"X-CSRFToken", token + "x"}}, form, 403, "CSRF"},
        {"wrong password", {{"X-CSRFToken", token}}, "username=me.test&password=p", 200, "\"authenticated\":false"},
        {"unknown user", {{"X-CSRFToken", token}}, "username=nobody&password=p", 200, "\"user\":false"},
        {"no password", {{"X-CSRFToken", token}}, "username=me.test", 400, "missing"},
    };
    for (const auto& refusal : refusals) {
        const auto answer = browser.Post("/accounts/login/ajax/", refusal.body, refusal.headers);
        EXPECT_EQ(answer->status, refusal.status) << refusal.name;
        EXPECT_NE(answer->body.find(refusal.answer), std::string::npos) << refusal.name << ": " << answer->body;
        // A refused sign-in must not open a session. The same browser goes through all the cases,
        // so a cookie set by one would also show in those after it.
        EXPECT_EQ(browser.Cookie("sessionid"), "") << refusal.name;
    }
    {
        Browser noCookie(*simulator);  // the right header but never fetched the home page
        EXPECT_EQ(noCookie.Post("/accounts/login/ajax/", form, {{"X-CSRFToken", token}})->status, 403);
    }

    const auto login = browser.Post("/accounts/login/ajax/", form, {{"X-CSRFToken", token}});
    ASSERT_EQ(login->status, 200);
    const json auth = json::parse(login->body);
    EXPECT_TRUE(auth.at("authenticated").get<bool>());
    EXPECT_EQ(auth.at("userId"), "1790000001");
    EXPECT_FALSE(browser.Cookie("sessionid").empty());

    // The password with "&", "=", a space, "+" and a non-ASCII letter arrived as typed.
    const auto logins = simulator->Requests(sim::Endpoint::Login);
    ASSERT_FALSE(logins.empty());
    // The record keeps the body in its encoded form, so it equals the text that was posted.
    EXPECT_EQ(logins.back().body, form);
    // The header was sent as X-CSRFToken, so this lookup also relies on names being matched
    // without regard to case.
    EXPECT_EQ(logins.back().Header("x-csrftoken"), token);
    EXPECT_EQ(logins.back().Cookie("csrftoken"), token);
    EXPECT_EQ(logins.back().status, 200);

    EXPECT_EQ(browser.Get(FollowersPage(""))->status, 200);
    EXPECT_EQ(browser.GetJson(GraphQl(sim::USERNAME_QUERY_HASH, {{"has_threaded_comments", true}}))
                  .at("data").at("user").at("username"), "me.test");

    // The profile page carries its shared data where the web page's script assignment puts it.
    const auto profile = browser.Get("/me.test");
    ASSERT_EQ(profile->status, 200);
    // The biography contains the very text that SharedData cuts at, so the parse succeeds just if
    // the page writes it in an escaped form.
    const json user = json::parse(SharedData(profile->body)).at("entry_data").at("ProfilePage").at(0).at("graphql").at("user");
    EXPECT_EQ(user.at("id"), "1790000001");
    EXPECT_EQ(user.at("username"), "me.test");
    EXPECT_EQ(user.at("biography"), "quotes \" and a;</script> inside") << "the script must not end early";
    EXPECT_EQ(user.at("edge_followed_by").at("count"), 137);
    EXPECT_EQ(user.at("edge_follow").at("count"), 40);
    // With a session an unknown name answers 404, where the stranger above was sent to the login
    // page.
    EXPECT_EQ(browser.Get("/no.such.account")->status, 404);
}

TEST_F(SimTest, BlockedAccountIsRefusedWith400) {
    std::string scenario = TestScenario();
    // A replace of length 0 inserts without removing anything. The first fullName in the text is
    // inside the account object, so the blocked flag lands there.
    scenario.replace(scenario.find("\"fullName\""), 0, "\"blocked\": true, ");
    Boot(scenario);
    Browser browser(*simulator);
    const auto answer = browser.SignIn("me.test", PASSWORD);
    EXPECT_EQ(answer->status, 400);
    EXPECT_EQ(browser.Cookie("sessionid"), "");
}

TEST_F(SimTest, FollowersPageByCursorsToTheEnd) {
    Boot();
    auto browser = SignedIn();
    std::vector<size_t> sizes;
    const auto ids = ListFollowers(*browser, &sizes);
    // The client asks for everything at once; the service decides the page size.
    EXPECT_EQ(sizes, (std::vector<size_t>{50, 50, 37}));
    EXPECT_EQ(ids, simulator->FollowerIds());
    // The set drops duplicates, so 137 distinct ids rule out an account that was served on two
    // pages.
    EXPECT_EQ(std::unordered_set<int64_t>(ids.begin(), ids.end()).size(), 137u);

    // Each node says whether the user follows it back, matching the followings list.
    const json page = browser->GetJson(FollowersPage("", "10"));
    const auto followings = simulator->FollowingIds();
    const std::unordered_set<int64_t> followed(followings.begin(), followings.end());
    // A first of 10 is below the page size of 50 and is honoured, unlike the huge value above,
    // which was cut to 50.
    ASSERT_EQ(page.at("data").at("user").at("edge_followed_by").at("edges").size(), 10u);
    for (const auto& e : page.at("data").at("user").at("edge_followed_by").at("edges")) {
        const json& node = e.at("node");
        EXPECT_TRUE(node.at("id").is_string());
        EXPECT_EQ(node.at("followed_by_viewer").get<bool>(), followed.contains(std::stoll(node.at("id").get<std::string>())));
    }

    const json following = browser->GetJson(
        GraphQl(sim::FOLLOWINGS_QUERY_HASH, {{"id", std::to_string(ME)}, {"first", "2147483647"}, {"after", ""}}));
    EXPECT_EQ(following.at("data").at("user").at("edge_follow").at("edges").size(), 40u);
    // Forty followings fit in one page of 50, so no second request is needed.
    EXPECT_FALSE(following.at("data").at("user").at("edge_follow").at("page_info").at("has_next_page").get<bool>());

    const json firstPosts = browser->GetJson(
        GraphQl(sim::MEDIAS_QUERY_HASH, {{"id", std::to_string(ME)}, {"first", "32767"}, {"after", ""}}));
    const json& timeline = firstPosts.at("data").at("user").at("edge_owner_to_timeline_media");
    // Posts have a page size of their own: the 30 posts come as 24 and then 6.
    EXPECT_EQ(timeline.at("edges").size(), 24u);
    const json restPosts = browser->GetJson(GraphQl(
        sim::MEDIAS_QUERY_HASH,
        {{"id", std::to_string(ME)}, {"first", "32767"}, {"after", timeline.at("page_info").at("end_cursor")}}));
    EXPECT_EQ(restPosts.at("data").at("user").at("edge_owner_to_timeline_media").at("edges").size(), 6u);

    // A cursor that the simulator did not hand out is refused with 400 rather than taken as a
    // request for the first page.
    EXPECT_EQ(browser->Get(FollowersPage("bm90IGEgY3Vyc29y"))->status, 400);
}

TEST_F(SimTest, FaultsHitTheirPageAndCountDown) {
    Boot();
    auto browser = SignedIn();
    // Reads page 0 to learn the cursor that leads to page 1. This happens before a fault is added,
    // so it cannot use one up.
    const std::string page1 = [&] {
        return browser->GetJson(FollowersPage("")).at("data").at("user").at("edge_followed_by").at("page_info").at(
            "end_cursor").get<std::string>();
    }();

    using Check = std::function<void(const httplib::Result&)>;
    // Parsing without exceptions turns a broken body into a discarded value that the checks can
    // test for.
    auto jsonOf = [](const httplib::Result& r) { return json::parse(r->body, nullptr, false); };
    struct Case {
        const char* name;
        sim::Fault fault;
        Check check;
    };
    // The loop below fills in the endpoint and the page, so the cases name just what differs
    // between them.
    const Case cases[] = {
        {"status 429", {.kind = sim::FaultKind::Status, .status = 429},
         [&](const httplib::Result& r) {
             EXPECT_EQ(r->status, 429);
             EXPECT_EQ(jsonOf(r).at("status"), "fail");
         }},
        {"not JSON", {.kind = sim::FaultKind::NotJson},
         [&](const httplib::Result& r) {
             EXPECT_EQ(r->status, 200);
             EXPECT_TRUE(jsonOf(r).is_discarded());
         }},
        {"truncated", {.kind = sim::FaultKind::Truncated},
         [&](const httplib::Result& r) {
             EXPECT_EQ(r->status, 200);
             EXPECT_TRUE(jsonOf(r).is_discarded());
             // A search from the back limited to position 0 is a test of how the text starts. It
             // shows that the body is a real answer cut short and not some other text.
             EXPECT_EQ(r->body.rfind("{\"data\":{\"user\":{\"edge_followed_by\"", 0), 0u);
         }},
        {"null names", {.kind = sim::FaultKind::NullMember, .member = "/data/user/edge_followed_by/edges/*/node/full_name"},
         [&](const httplib::Result& r) {
             // The star in the member path stands for the elements of the array, so all 50 nodes
             // of the page have a null name.
             const json edges = jsonOf(r).at("data").at("user").at("edge_followed_by").at("edges");
             ASSERT_EQ(edges.size(), 50u);
             for (const auto& e : edges) EXPECT_TRUE(e.at("node").at("full_name").is_null());
         }},
        {"missing has_next_page",
         {.kind = sim::FaultKind::MissingMember, .member = "/data/user/edge_followed_by/page_info/has_next_page"},
         [&](const httplib::Result& r) {
             const json info = jsonOf(r).at("data").at("user").at("edge_followed_by").at("page_info");
             EXPECT_FALSE(info.contains("has_next_page"));
             EXPECT_TRUE(info.contains("end_cursor"));
         }},
        {"dropped", {.kind = sim::FaultKind::Drop}, [&](const httplib::Result& r) { EXPECT_FALSE(r); }},
        {"delayed", {.kind = sim::FaultKind::Delay, .delayMs = 20},
         [&](const httplib::Result& r) { EXPECT_EQ(r->status, 200); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Fault fault = c.fault;
        // Pages count from 0, so this is the second one, reached through the cursor in page1.
        fault.endpoint = sim::Endpoint::Followers;
        fault.page = 1;
        simulator->AddFault(fault);
        EXPECT_EQ(browser->Get(FollowersPage(""))->status, 200);  // page 0 is not hit
        c.check(browser->Get(FollowersPage(page1)));
        const auto again = browser->Get(FollowersPage(page1));  // counted down to nothing
        // Stops before an empty result is dereferenced. After the dropped case it also shows that
        // the client can connect again.
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 200);
        // The 137 followers come as 50, 50 and 37, so the second page is a full one.
        EXPECT_EQ(json::parse(again->body).at("data").at("user").at("edge_followed_by").at("edges").size(), 50u);
        EXPECT_TRUE(simulator->PendingFaults().empty());
    }

    // Several times, and from the admin endpoint as JSON.
    ASSERT_EQ(browser->Post("/__sim/faults", R"({"endpoint": "activity", "kind": "status", "status": 500, "times": 2})")
                  ->status, 200);
    std::vector<int> statuses;
    for (int i = 0; i < 3; ++i) statuses.push_back(browser->Get("/accounts/activity/?__a=1&include_reel=true")->status);
    EXPECT_EQ(statuses, (std::vector<int>{500, 500, 200}));
    const auto recorded = simulator->Requests(sim::Endpoint::Activity);
    // Requests answered by a fault are recorded like the others, with the status that was sent.
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].status, 500);
    EXPECT_EQ(recorded[2].status, 200);
}

TEST_F(SimTest, ScenarioFaultsAreInForceFromTheStart) {
    Boot(TestScenario(R"(, "faults": [{"endpoint": "username", "kind": "null", "member": "/data/user/username"},
                                     {"endpoint": "profile", "key": "me.test", "kind": "status", "status": 500}])"));
    // Signing in uses the home page and the login endpoint, so it touches neither of the two
    // faults.
    auto browser = SignedIn();
    const std::string username = GraphQl(sim::USERNAME_QUERY_HASH, {{"has_threaded_comments", true}});
    // The fault gives no number of times and is spent by one request: the first answer holds null
    // and the second the name.
    EXPECT_TRUE(browser->GetJson(username).at("data").at("user").at("username").is_null());
    EXPECT_EQ(browser->GetJson(username).at("data").at("user").at("username"), "me.test");
    // Asks for the first follower's profile. If the key were ignored, this request would use up
    // the fault and the next one would not see the 500.
    EXPECT_EQ(browser->Get("/" + browser->GetJson(FollowersPage("", "1")).at("data").at("user").at(
                                "edge_followed_by").at("edges")[0].at("node").at("username").get<std::string>())->status,
              200) << "the profile fault is keyed to one user name";
    EXPECT_EQ(browser->Get("/me.test")->status, 500);
    EXPECT_EQ(browser->Get("/me.test")->status, 200);

    // The home page without the token still sets the cookie; a sign-in that sends the empty token is refused.
    simulator->AddFault({.endpoint = sim::Endpoint::Home, .kind = sim::FaultKind::MissingMember, .member = "/config/csrf_token"});
    // A new browser has no cookies, so the csrftoken it holds after this request came with the
    // answer that lacks the token in its page.
    Browser late(*simulator);
    const auto home = late.Get("/");
    EXPECT_EQ(home->body.find("csrf_token"), std::string::npos);
    EXPECT_EQ(late.Cookie("csrftoken"), simulator->CsrfToken());
    // The cookie is right and the header is empty, so the refusal shows that the header is checked
    // as well.
    EXPECT_EQ(late.Post("/accounts/login/ajax/", "username=me.test&password=x", {{"X-CSRFToken", ""}})->status, 403);
}

// A benchmark compares the client's paging with the simulator's own answer times, so those must be recorded and
// the fixed delay must hold up post pages only.
TEST_F(SimTest, PostPagesWaitTheFixedDelayAndAnswerTimesAreRecorded) {
    Boot(TestScenario(R"(, "mediaPageDelayMs": 60)"));
    auto browser = SignedIn();
    const std::string medias = GraphQl(sim::MEDIAS_QUERY_HASH, {{"id", "1790000001"}, {"first", "21"}, {"after", ""}});
    EXPECT_EQ(browser->GetJson(medias).at("data").at("user").at("edge_owner_to_timeline_media").at("edges").size(),
              21u);
    browser->GetJson(FollowersPage(""));

    const auto pages = simulator->Requests(sim::Endpoint::Medias);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_GE(pages[0].answerSeconds, 0.060);
    EXPECT_LT(pages[0].answerSeconds, 5.0);
    const auto followers = simulator->Requests(sim::Endpoint::Followers);
    ASSERT_EQ(followers.size(), 1u);
    EXPECT_LT(followers[0].answerSeconds, 0.060);
    EXPECT_THROW(sim::Scenario::FromJson(TestScenario(R"(, "mediaPageDelayMs": -1)")), std::runtime_error);
}

TEST_F(SimTest, HangingRequestTimesOutTheClientAndStopStillReturns) {
    // The limit of 60 s is far above the client's timeout of 0.2 s, so the first hanging request
    // is ended by the client and not by the server letting go.
    Boot(TestScenario(), {.hangLimit = std::chrono::milliseconds(60'000)});
    auto browser = SignedIn();
    simulator->AddFault({.endpoint = sim::Endpoint::Activity, .kind = sim::FaultKind::Hang});
    // The arguments are seconds and microseconds, so this is 0.2 s.
    browser->Raw().set_read_timeout(0, 200'000);
    EXPECT_FALSE(browser->Get("/accounts/activity/?__a=1&include_reel=true"));
    const auto hung = simulator->Requests(sim::Endpoint::Activity);
    ASSERT_EQ(hung.size(), 1u);
    // A request that got no answer is recorded with status 0.
    EXPECT_EQ(hung[0].status, 0);
    simulator->ReleaseHangs();
    browser->Raw().set_read_timeout(5, 0);
    EXPECT_EQ(browser->Get("/accounts/activity/?__a=1&include_reel=true")->status, 200);

    // A request still hanging when the server stops is let go, so Stop does not wait out the hang limit.
    simulator->AddFault({.endpoint = sim::Endpoint::Activity, .kind = sim::FaultKind::Hang});
    // Get blocks until the server lets go, so it runs on a second thread while this one calls
    // Stop. The thread uses a browser of its own and needs no session, as its request is held
    // anyway.
    std::thread waiting([&] {
        Browser other(*simulator);
        // Longer than the hang limit, so the client cannot be the one that gives up first.
        other.Raw().set_read_timeout(120, 0);
        other.Get("/accounts/activity/?__a=1&include_reel=true");
    });
    while (simulator->Requests(sim::Endpoint::Activity).size() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Three activity requests are recorded by now: the one that timed out, the one after the
    // release and the one from the thread. Stopping before the third arrived would not test a
    // hanging request.
    simulator->Stop();
    waiting.join();
}

TEST_F(SimTest, AdvancingARunChangesFollowersProfilesAndTheFeed) {
    Boot();
    auto browser = SignedIn();
    const auto before = simulator->FollowerIds();
    const std::unordered_set<int64_t> old(before.begin(), before.end());

    EXPECT_EQ(simulator->AdvanceRun(), 1);
    const auto after = ListFollowers(*browser);
    EXPECT_EQ(after, simulator->FollowerIds());
    // Three accounts join and three leave, so the size is still 137 and it takes the ids to see
    // the change.
    ASSERT_EQ(after.size(), 137u + 3 - 2 - 1);
    std::vector<int64_t> gained(after.begin(), after.begin() + 3);
    for (int64_t id : gained) EXPECT_FALSE(old.contains(id)) << "new followers come first";
    const std::unordered_set<int64_t> now(after.begin(), after.end());
    std::vector<int64_t> gone;
    for (int64_t id : before) {
        if (!now.contains(id)) gone.push_back(id);
    }
    // Two lost followers and one vanished account make three.
    ASSERT_EQ(gone.size(), 3u);

    // The vanished account's profile is gone; the two that only stopped following still have theirs.
    const json feed = browser->GetJson("/accounts/activity/?__a=1&include_reel=true");
    int vanished = 0;
    for (int64_t id : gone) {
        if (!simulator->IsVanished(id)) continue;
        ++vanished;
        // A vanished account is gone from the followings too, not just from the followers.
        EXPECT_FALSE(std::ranges::count(simulator->FollowingIds(), id));
    }
    EXPECT_EQ(vanished, 1);
    // The feed's newest entries are this run's new followers, type 3.
    const json& edges = feed.at("graphql").at("user").at("activity_feed").at("edge_web_activity_feed").at("edges");
    ASSERT_GE(edges.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(edges[i].at("node").at("type"), 3);
        // The feed keeps the order of the follower list: entry 0 is the account at its front.
        EXPECT_EQ(edges[i].at("node").at("user").at("id"), std::to_string(gained[i]));
    }

    // No change is left for the next run: the admin endpoint moves on and the lists stay.
    const auto advanced = browser->Post("/__sim/advance", "");
    EXPECT_EQ(json::parse(advanced->body).at("run"), 2);
    EXPECT_EQ(simulator->FollowerIds(), after);
}

TEST_F(SimTest, VanishedProfilesAnswer404AndLostOnesStay) {
    Boot();
    auto browser = SignedIn();
    // The names are collected before the run advances: profiles are addressed by name, and an
    // account that has left is no longer in the listing to look it up.
    std::unordered_map<int64_t, std::string> names;
    std::string after;
    for (bool more = true; more;) {
        // Takes a copy of the inner object, because GetJson returns a temporary and a reference
        // into it would dangle after this line.
        const json edge = browser->GetJson(FollowersPage(after)).at("data").at("user").at("edge_followed_by");
        for (const auto& e : edge.at("edges")) {
            names[std::stoll(e.at("node").at("id").get<std::string>())] = e.at("node").at("username");
        }
        more = edge.at("page_info").at("has_next_page");
        if (more) after = edge.at("page_info").at("end_cursor");
    }
    simulator->AdvanceRun();
    const auto now = simulator->FollowerIds();
    const std::unordered_set<int64_t> still(now.begin(), now.end());
    int notFound = 0, found = 0;
    for (const auto& [id, name] : names) {
        // Skips accounts that still follow, which leaves the three that went: one vanished and two
        // that just stopped following.
        if (still.contains(id)) continue;
        const int status = browser->Get("/" + name)->status;
        (simulator->IsVanished(id) ? notFound : found) += 1;
        EXPECT_EQ(status, simulator->IsVanished(id) ? 404 : 200) << name;
    }
    EXPECT_EQ(notFound, 1);
    EXPECT_EQ(found, 2);
}

TEST_F(SimTest, AutoAdvanceStartsARunWithTheNextCompleteFollowerListing) {
    Boot(TestScenario(R"(, "autoAdvance": "followerListing")"));
    auto browser = SignedIn();
    // Reads through to the last page; a completed listing is what lets a later request for the
    // first page begin a new run.
    ListFollowers(*browser);
    EXPECT_EQ(simulator->Run(), 0) << "the first listing belongs to the first run";

    // A failed first page and its retry begin one listing, not two.
    simulator->AddFault({.endpoint = sim::Endpoint::Followers, .kind = sim::FaultKind::Status, .page = 0});
    // The fault sets no status, and the answer is a 500. The failed request leaves the run number
    // at 0, and the successful retry below moves it to 1.
    EXPECT_EQ(browser->Get(FollowersPage(""))->status, 500);
    EXPECT_EQ(simulator->Run(), 0);
    EXPECT_EQ(browser->Get(FollowersPage(""))->status, 200);
    EXPECT_EQ(simulator->Run(), 1);
    // Starts over at the first page without having read the other two, so the listing begun above
    // stays unfinished.
    EXPECT_EQ(browser->Get(FollowersPage(""))->status, 200);
    EXPECT_EQ(simulator->Run(), 1) << "a listing that never finished does not end the run";

    // The size is 137 in run 1 as well, since three join and three leave. This listing is read to
    // its end, so the next request for the first page starts run 2.
    EXPECT_EQ(ListFollowers(*browser).size(), 137u);
    EXPECT_EQ(simulator->Run(), 1);
    EXPECT_EQ(browser->Get(FollowersPage(""))->status, 200);
    EXPECT_EQ(simulator->Run(), 2);
}

TEST_F(SimTest, StoriesTrayReelsSearchAndFollowAnswerInTheirShapes) {
    Boot();
    auto browser = SignedIn();

    const json own = browser->GetJson(GraphQl(
        sim::OWN_STORIES_QUERY_HASH, {{"only_stories", true}, {"stories_prefetch", true}, {"stories_video_dash_manifest", false}}));
    const json& reels = own.at("data").at("user").at("feed_reels_tray").at("edge_reels_tray_to_reel").at("edges");
    // The user's own reel comes first, followed by the 14 of the tray.
    ASSERT_EQ(reels.size(), 1u + 14u);
    const json& mine = reels[0].at("node").at("items");
    ASSERT_EQ(mine.size(), 2u);
    for (const auto& story : mine) {
        EXPECT_EQ(story.at("owner").at("id"), std::to_string(ME));
        EXPECT_EQ(story.at("edge_story_media_viewers").at("edges").size(), 10u);
        // The view count covers the 10 listed viewers and the 2 hidden ones.
        EXPECT_EQ(story.at("story_view_count"), 12);
        EXPECT_TRUE(story.at("edge_story_media_viewers").at("edges")[0].at("node").at("id").is_string());
    }
    // The web page reads a story's viewers before it looks at the owner, so other accounts' items carry an empty list.
    const json& theirs = reels[1].at("node").at("items")[0];
    EXPECT_NE(theirs.at("owner").at("id"), std::to_string(ME));
    EXPECT_TRUE(theirs.at("edge_story_media_viewers").at("edges").empty());

    // The escaped variables are an empty array, "[]".
    const json tray = browser->GetJson("/graphql/query/?query_id=17890626976041463&variables=%5B%5D");
    const json& trayReels = tray.at("data").at("user").at("feed_reels_tray").at("edge_reels_tray_to_reel").at("edges");
    // This answer leaves out the user's own reel, so it has 14 entries where the query above gave
    // 15.
    ASSERT_EQ(trayReels.size(), 14u);
    json wanted = json::array();
    // Picks six reels from the middle of the tray, so an answer that ignored reel_ids and began at
    // the front would fail. The tray gives the ids as strings, and the request sends them as
    // numbers.
    for (size_t i = 6; i < 12; ++i) wanted.push_back(std::stoll(trayReels[i].at("node").at("id").get<std::string>()));
    const json media = browser->GetJson("/graphql/query/?query_id=17873473675158481&variables=" +
                                        simtest::Variables({{"precomposed_overlay", false}, {"reel_ids", wanted}}));
    const json& reelsMedia = media.at("data").at("reels_media");
    ASSERT_EQ(reelsMedia.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        // The reels come back in the order in which they were asked for.
        EXPECT_EQ(reelsMedia[i].at("id"), std::to_string(wanted[i].get<int64_t>()));
        EXPECT_FALSE(reelsMedia[i].at("items").empty());
    }

    const int64_t target = simulator->FollowerIds().front();
    // A page of one holds the follower at the front of the list, which is the account in target,
    // so name and id belong together.
    const std::string name = browser->GetJson(FollowersPage("", "1"))
                                 .at("data").at("user").at("edge_followed_by").at("edges")[0].at("node").at("username");
    const json search = browser->GetJson("/web/search/topsearch/?context=blended&query=" + Browser::Encode(name) +
                                         "&include_reel=false");
    ASSERT_FALSE(search.at("users").empty());
    EXPECT_EQ(search.at("users")[0].at("user").at("id"), std::to_string(target));
    // A query that matches no name gives an empty list and not an error status.
    EXPECT_TRUE(browser->GetJson("/web/search/topsearch/?context=blended&query=zzzzqqq&include_reel=false")
                    .at("users").empty());

    // Follow needs the token header; the unfollow goes through with cookies only.
    const std::string follow = "/web/friendships/" + std::to_string(target) + "/follow/";
    const std::string unfollow = "/web/friendships/" + std::to_string(target) + "/unfollow/";
    EXPECT_EQ(browser->Post(follow, "")->status, 403);
    EXPECT_EQ(browser->Post(follow, "", {{"X-CSRFToken", simulator->CsrfToken()}})->status, 200);
    // A newly followed account goes to the front of the followings.
    EXPECT_EQ(simulator->FollowingIds().front(), target);
    EXPECT_EQ(browser->Post(unfollow, "")->status, 200);
    EXPECT_FALSE(std::ranges::count(simulator->FollowingIds(), target));
    // The token is right here, so the 404 is about the account id, which the scenario does not
    // have.
    EXPECT_EQ(browser->Post("/web/friendships/1/follow/", "", {{"X-CSRFToken", simulator->CsrfToken()}})->status, 404);
}

TEST_F(SimTest, RecordsHeadersInTheOrderSentOnAKeptAliveConnection) {
    Boot();
    auto browser = SignedIn();
    // The raw socket has no cookie jar, so the session is borrowed from the signed-in browser.
    const std::string cookie = "csrftoken=" + browser->Cookie("csrftoken") + "; sessionid=" + browser->Cookie("sessionid");
    const sim::NameValues sent = {
        {"referer", "https://www.instagram.com/instagram/"}, {"X-CSRFToken", simulator->CsrfToken()},
        {"user-agent", "Mozilla/5.0"}, {"accept", "*/*"}, {"accept-encoding", "gzip, deflate, br"},
        {"accept-language", "es-ES,es;q=0.9,ca;q=0.8,en;q=0.7"}, {"origin", "https://www.instagram.com"},
        {"sec-fetch-mode", "cors"}, {"sec-fetch-site", "same-origin"}, {"x-ig-app-id", "936619743392459"},
        {"x-instagram-ajax", "1a2b3c4d5e6f"}, {"x-request-with", "XMLHttpRequest"},
    };
    const int64_t target = simulator->FollowerIds().back();
    // The request is written by hand because httplib keeps headers in a multimap, which does not
    // preserve the order in which differently named headers were added.
    std::string raw = "POST /web/friendships/" + std::to_string(target) + "/follow/ HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const auto& [name, value] : sent) raw += name + ": " + value + "\r\n";
    // The zero length tells the server that the POST ends with the blank line, so the bytes after
    // it are read as the next request.
    raw += "Cookie: " + cookie + "\r\nContent-Length: 0\r\n\r\n";
    // Asking for a close on the second request makes the server end the connection after it, so
    // SendRaw returns without waiting for its timeout.
    raw += "GET /accounts/activity/?__a=1&include_reel=true HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie +
           "\r\nConnection: close\r\n\r\n";
    // Drops the records of the sign-in, so that indexes 0 and 1 below are the two raw requests.
    simulator->ClearRequests();
    const std::string answer = simtest::SendRaw(simulator->Port(), raw);

    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u);
    // The search starts at 10, past the beginning of the first status line, so a hit is the second
    // answer.
    EXPECT_NE(answer.find("HTTP/1.1 200", 10), std::string::npos) << "both requests answered on one connection";
    const auto recorded = simulator->Requests();
    ASSERT_EQ(recorded.size(), 2u);
    const sim::NameValues& headers = recorded[0].headers;
    // The three extra headers are Host in front and Cookie and Content-Length at the end.
    ASSERT_EQ(headers.size(), sent.size() + 3);
    EXPECT_EQ(headers.front(), (std::pair<std::string, std::string>{"Host", "127.0.0.1"}));
    // Skips Host and compares names and values exactly, including the case of the letters.
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), headers.begin() + 1));
    EXPECT_EQ(recorded[0].endpoint, sim::Endpoint::Follow);
    EXPECT_EQ(recorded[0].body, "");
    EXPECT_EQ(recorded[0].Cookie("sessionid"), browser->Cookie("sessionid"));
    EXPECT_EQ(recorded[1].endpoint, sim::Endpoint::Activity);
    EXPECT_EQ(recorded[1].Query("include_reel"), "true");
}

TEST_F(SimTest, PicturesAreDeterministicPngAndJpeg) {
    Boot();
    Browser browser(*simulator);  // pictures come from a CDN that needs no session
    struct Case {
        std::string path;
        std::string magic;
        const char* type;
        int width, height;
    };
    // The number after the underscore asks for the width. Pictures under p and m are square, a
    // story 90 wide is 160 high, and the request for 9999 is held to 320.
    const Case cases[] = {
        {"/pics/p/4100000001_150.jpg", "\xFF\xD8\xFF", "image/jpeg", 150, 150},
        {"/pics/p/4100000001_150.png", "\x89PNG\r\n\x1A\n", "image/png", 150, 150},
        {"/pics/s/3200000000000000001_90.jpg", "\xFF\xD8\xFF", "image/jpeg", 90, 160},
        {"/pics/m/3100000000000000002_9999.png", "\x89PNG\r\n\x1A\n", "image/png", 320, 320},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto first = browser.Get(c.path);
        ASSERT_EQ(first->status, 200);
        EXPECT_EQ(first->get_header_value("Content-Type"), c.type);
        // Compares the start of the body with the format's signature, so a PNG sent under a JPEG
        // content type would fail.
        EXPECT_EQ(first->body.rfind(c.magic, 0), 0u);
        EXPECT_EQ(browser.Get(c.path)->body, first->body);
        // The stream reads straight from the body and makes no copy, so first has to live until
        // the picture is loaded.
        SDL_RWops* stream = SDL_RWFromConstMem(first->body.data(), static_cast<int>(first->body.size()));
        // The 1 hands the stream over to IMG_Load_RW, which closes it even when loading fails.
        SDL_Surface* picture = IMG_Load_RW(stream, 1);
        ASSERT_NE(picture, nullptr) << IMG_GetError();
        EXPECT_EQ(picture->w, c.width);
        EXPECT_EQ(picture->h, c.height);
        SDL_FreeSurface(picture);
    }
    // Another id has to give another picture; a server that sent one fixed image would pass the
    // repeat check above.
    EXPECT_NE(browser.Get("/pics/p/4100000002_150.jpg")->body, browser.Get("/pics/p/4100000001_150.jpg")->body);
    EXPECT_EQ(browser.Get("/pics/p/nothing.gif")->status, 404);
}

}  // namespace
