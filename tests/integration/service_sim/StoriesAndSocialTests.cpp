#include <algorithm>
#include <cctype>
#include <functional>

#include "ClientOnSim.h"
#include "service/exceptions/InstagramNotFoundException.h"

namespace orbilan::simtest {
namespace {

using sim::Endpoint;
using sim::Fault;
using sim::FaultKind;

TEST_F(ClientOnSim, OwnStoriesWithTheirViewers) {
    Boot();
    SignIn();
    StoryList stories = host::SyncWait(client->GetStories());

    // The own reel comes first in the tray; the other accounts' reels after it are not collected.
    ASSERT_EQ(stories.size(), 2u);
    for (const StoryItem& story : stories) {
        EXPECT_EQ(story.Owner.value().Id, ME);
        ASSERT_TRUE(story.StoryViewers);
        EXPECT_EQ(story.StoryViewers->size(), 10u);
        EXPECT_EQ(story.StoryViewCount, 12);
        for (const FollowerPtr& viewer : *story.StoryViewers) EXPECT_GT(viewer->Id, 0);
    }
    const auto requests = simulator->Requests(Endpoint::OwnStories);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Query("variables"),
              R"({"only_stories":true,"stories_prefetch":true,"stories_video_dash_manifest":false})");

    // A viewer sent without an id is left out rather than counted as an account 0.
    simulator->AddFault({.endpoint = Endpoint::OwnStories, .kind = FaultKind::NullMember,
                         .member = "/data/user/feed_reels_tray/edge_reels_tray_to_reel/edges/0/node/items/0/"
                                   "edge_story_media_viewers/edges/2/node/id"});
    stories = host::SyncWait(client->GetStories());
    ASSERT_EQ(stories.size(), 2u);
    EXPECT_EQ(stories[0].StoryViewers->size(), 9u);
    EXPECT_EQ(stories[1].StoryViewers->size(), 10u);

    // Stories whose ids read alike (here half a surrogate pair each): the first stays, the second is left out
    // with a warning instead of merging into it.
    sink->Clear();
    simulator->AddFault({.endpoint = Endpoint::OwnStories, .kind = FaultKind::OddMember,
                         .member = "/data/user/feed_reels_tray/edge_reels_tray_to_reel/edges/0/node/items/*/id",
                         .odd = sim::OddValue::LoneSurrogate});
    stories = host::SyncWait(client->GetStories());
    ASSERT_EQ(stories.size(), 1u);
    EXPECT_EQ(stories[0].StoryViewers->size(), 10u) << "the second story's viewers are not merged in";
    EXPECT_EQ(sink->Count("A fetched story with the id of an earlier one is left out of the history."), 1u);

    // Without own stories the tray starts with somebody else's reel: nothing is collected.
    nlohmann::json scenario = BaseScenario();
    scenario["stories"] = nlohmann::json::array();
    simulator.reset();
    Boot(scenario);
    SignIn();
    EXPECT_TRUE(host::SyncWait(client->GetStories()).empty());
}

// A page starts at index times six: index 1 covers positions 6 to 11, index 2 only 12 and 13, and
// index 3 would start at 18, past the fourteen reels, so it yields nothing.
TEST_F(ClientOnSim, TrayOfFourteenReelsPagedBySix) {
    Boot();
    SignIn();
    struct PageCase {
        std::int32_t index;
        size_t first;
        size_t count;
    };
    // One list is passed to all the calls, and its size must equal the current page's count. A
    // call therefore replaces the contents: after index 1 it holds 6 stories, not 12, and after
    // index 3 it is empty.
    StoryList otherUsersStories;
    for (const PageCase& c : {PageCase{0, 0, 6}, PageCase{1, 6, 6}, PageCase{2, 12, 2}, PageCase{3, 0, 0}}) {
        SCOPED_TRACE(c.index);
        // Forgetting earlier requests makes the counts below apply to this call alone.
        simulator->ClearRequests();
        // The returned number is the size of the whole tray, even for the page past its end.
        EXPECT_EQ(host::SyncWait(client->GetOtherUserStories(c.index, otherUsersStories)), 14);
        // Only the first call asks for the tray.
        EXPECT_EQ(simulator->Requests(Endpoint::Tray).size(), c.index == 0 ? 1u : 0u);

        const std::vector<std::int64_t> reelIds = client->ReelIds();
        ASSERT_EQ(reelIds.size(), 14u);
        const auto reels = simulator->Requests(Endpoint::Reels);
        // An empty page must not send a reels request with no ids. The continue below then keeps
        // reels[0] from being read on an empty vector.
        ASSERT_EQ(reels.size(), c.count ? 1u : 0u);
        ASSERT_EQ(otherUsersStories.size(), c.count);
        if (!c.count) continue;
        const std::vector<std::int64_t> wanted(reelIds.begin() + static_cast<std::ptrdiff_t>(c.first),
                                               reelIds.begin() + static_cast<std::ptrdiff_t>(c.first + c.count));
        EXPECT_EQ(Variables(reels[0]), (nlohmann::json{{"precomposed_overlay", false}, {"reel_ids", wanted}}));
        for (size_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(otherUsersStories[i].Owner.value().Id, wanted[i]);
            EXPECT_FALSE(otherUsersStories[i].StoryViewers);
        }
    }
    // The ids must be distinct; a set drops repeats, so a duplicated reel would leave fewer than
    // 14.
    const std::vector<std::int64_t> reelIds = client->ReelIds();
    EXPECT_EQ(std::set<std::int64_t>(reelIds.begin(), reelIds.end()).size(), 14u);
}

TEST_F(ClientOnSim, FollowSendsTheTwelveHeadersInOrder) {
    Boot();
    SignIn();
    host::SyncWait(client->FollowUser("11"));
    EXPECT_EQ(simulator->FollowingIds().front(), 11);

    // Only the referer is taken from defaults moved to the simulator's origin; the two ids are
    // read from the defaults as they are.
    const ServiceConfig defaults = ServiceConfig::Defaults();
    const HttpHeaders expected{
        {"referer", defaults.WithOrigin(simulator->Origin()).profileReferer},
        {"X-CSRFToken", TOKEN},
        {"user-agent", client->UserAgent},
        {"accept", "*/*"},
        {"accept-encoding", "gzip, deflate, br"},
        {"accept-language", "es-ES,es;q=0.9,ca;q=0.8,en;q=0.7"},
        {"origin", simulator->Origin()},
        {"sec-fetch-mode", "cors"},
        {"sec-fetch-site", "same-origin"},
        {"x-ig-app-id", defaults.appId},
        {"x-instagram-ajax", defaults.buildId},
        {"x-request-with", "XMLHttpRequest"},
    };
    // The headers are a list of pairs, so this equality covers order and spelling as well as
    // values.
    EXPECT_EQ(client->Headers(), expected);
    // The ids are checked by shape: 15 decimal digits, then 12 lowercase hexadecimal ones. The
    // cast to unsigned char is needed because isdigit is undefined for negative char values.
    EXPECT_EQ(defaults.appId.size(), 15u);
    EXPECT_TRUE(std::ranges::all_of(defaults.appId, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }));
    EXPECT_EQ(defaults.buildId.size(), 12u);
    EXPECT_TRUE(std::ranges::all_of(defaults.buildId, [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'); }));

    const auto follows = simulator->Requests(Endpoint::Follow);
    ASSERT_EQ(follows.size(), 1u);
    const sim::RecordedRequest& follow = follows[0];
    EXPECT_EQ(follow.method, "POST");
    EXPECT_EQ(follow.path, "/web/friendships/11/follow/");
    // What went on the wire, in order, with the transport's own headers left out; none of ours twice.
    HttpHeaders ours;
    // Names are matched without regard to case, but kept as they were sent. Since each match is
    // appended, a header sent twice makes this list longer than the expected one and fails the
    // comparison.
    for (const auto& [name, value] : follow.headers) {
        const bool listed = std::ranges::any_of(expected, [&](const auto& pair) {
            return std::ranges::equal(pair.first, name, [](char a, char b) { return std::tolower(a) == std::tolower(b); });
        });
        if (listed) ours.emplace_back(name, value);
    }
    EXPECT_EQ(ours, expected);
    EXPECT_EQ(follow.body, "");
    EXPECT_EQ(follow.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(follow.Cookie("sessionid"));
}

TEST_F(ClientOnSim, UnfollowCarriesCookiesOnlyAndAnEmptyBody) {
    Boot();
    SignIn();
    // The id is taken from the current followings, so that its disappearance afterwards proves the
    // unfollow took effect.
    const std::int64_t followed = simulator->FollowingIds().front();
    host::SyncWait(client->UnfollowUser(std::to_string(followed)));
    EXPECT_FALSE(std::ranges::count(simulator->FollowingIds(), followed));

    const auto unfollows = simulator->Requests(Endpoint::Unfollow);
    ASSERT_EQ(unfollows.size(), 1u);
    const sim::RecordedRequest& unfollow = unfollows[0];
    EXPECT_EQ(unfollow.path, "/web/friendships/" + std::to_string(followed) + "/unfollow/");
    EXPECT_EQ(unfollow.body, "");
    EXPECT_EQ(unfollow.Header("Content-Type"), "application/x-www-form-urlencoded");
    // These are headers that a follow does send. Here the CSRF token travels only as a cookie,
    // which the last check confirms.
    for (const char* absent : {"X-CSRFToken", "referer", "user-agent", "origin", "x-ig-app-id", "x-request-with"}) {
        EXPECT_FALSE(unfollow.Header(absent)) << absent;
    }
    EXPECT_TRUE(unfollow.Cookie("sessionid"));
    EXPECT_TRUE(unfollow.Cookie("csrftoken"));
}

// One refused call. Without a fault the refusal is the simulator's own answer; notFound picks the
// exception type expected, and messagePrefix is then the whole message rather than its start.
struct StatusCheckCase {
    const char* name;
    std::function<host::Task<void>(Instagram&)> call;
    std::optional<Fault> fault;
    bool notFound;
    std::string messagePrefix;
};
// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// bytes.
void PrintTo(const StatusCheckCase& c, std::ostream* os) { *os << c.name; }

const StatusCheckCase STATUS_CHECK_CASES[] = {
    {"FollowUnknownAccount", [](Instagram& c) { return c.FollowUser("1"); }, std::nullopt, true,
     "Account with given username does not exist."},
    {"FollowRateLimited", [](Instagram& c) { return c.FollowUser("11"); },
     Fault{.endpoint = Endpoint::Follow, .kind = FaultKind::Status, .status = 429}, false,
     "Response code is 429."},
    {"UnfollowServerError", [](Instagram& c) { return c.UnfollowUser("11"); },
     Fault{.endpoint = Endpoint::Unfollow, .kind = FaultKind::Status, .status = 500}, false,
     "Response code is 500."},
};

// ClientOnSim is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class StatusCheckTest : public ClientOnSim, public ::testing::WithParamInterface<StatusCheckCase> {};

TEST_P(StatusCheckTest, RefusalRaisesTheClientsError) {
    const StatusCheckCase& c = GetParam();
    Boot();
    SignIn();
    if (c.fault) simulator->AddFault(*c.fault);
    try {
        host::SyncWait(c.call(*client));
        ADD_FAILURE() << "no error";
    } catch (const InstagramNotFoundException& e) {
        EXPECT_TRUE(c.notFound);
        EXPECT_EQ(e.what(), c.messagePrefix);
    } catch (const InstagramException& e) {
        EXPECT_FALSE(c.notFound);
        // The error page's body stays out of the message.
        EXPECT_EQ(e.what(), c.messagePrefix);
        EXPECT_EQ(FailureOf(e).status, c.fault->status);
    }
}

// The case name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, StatusCheckTest, ::testing::ValuesIn(STATUS_CHECK_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A feed and two stories whose accounts repeat: ann and bob follow the user, cid and dan don't.
nlohmann::json FeedScenario() {
    // The type 3 entries, cid then ann, give the new followers 13, 11 in feed order, whether or
    // not the account is a follower. Ann and cid recur in the feed, and ann and dan across the
    // stories, yet each may appear once per result list.
    return nlohmann::json::parse(R"({
      "seed": 3, "now": 1700000000, "csrfToken": "tokencanary9f3a",
      "account": {"id": "17841400000001", "username": "me.test", "password": "pw&canary=1 \u00f1+%"},
      "accounts": [{"id": "11", "username": "ann"}, {"id": "12", "username": "bob"},
                   {"id": "13", "username": "cid"}, {"id": "14", "username": "dan"}],
      "followers": ["ann", "bob"],
      "followings": ["ann"],
      "stories": [{"viewers": ["dan", "ann", "bob"]}, {"viewers": ["cid", "dan", "ann"]}],
      "activity": [{"type": 3, "user": "cid"}, {"type": 1, "user": "ann"}, {"type": 3, "user": "ann"},
                   {"type": 2, "user": "cid"}, {"type": 1, "user": "ann"}]
    })");
}

// The three lists hold expected ids in order, since they are compared as vectors.
struct FeedCase {
    const char* name;
    bool withStories;
    std::optional<Fault> fault;
    bool fails;
    std::vector<std::int64_t> profileViewers;
    std::vector<std::int64_t> nonFollowerViewers;
    std::vector<std::int64_t> newFollowers;
};
void PrintTo(const FeedCase& c, std::ostream* os) { *os << c.name; }

const FeedCase FEED_CASES[] = {
    {"FeedAndStoryViewers", true, std::nullopt, false, {11, 12}, {13, 14}, {13, 11}},
    {"FeedAlone", false, std::nullopt, false, {11}, {13}, {13, 11}},
    // An activity without its account's id names nobody: skipped, while the story viewers still count.
    {"FeedEntryWithoutAnAccountId", true,
     Fault{.endpoint = Endpoint::Activity, .kind = FaultKind::NullMember,
           .member = "/graphql/user/activity_feed/edge_web_activity_feed/edges/0/node/user/id"},
     false, {11, 12}, {13, 14}, {11}},
    {"FeedWithoutAnyAccountIds", true,
     Fault{.endpoint = Endpoint::Activity, .kind = FaultKind::MissingMember,
           .member = "/graphql/user/activity_feed/edge_web_activity_feed/edges/*/node/user/id"},
     false, {11, 12}, {14, 13}, {}},
    {"FeedRefused", true, Fault{.endpoint = Endpoint::Activity, .kind = FaultKind::Status, .status = 500, .times = -1}, true, {}, {}, {}},
    {"FeedWithoutItsEdges", true,
     Fault{.endpoint = Endpoint::Activity, .kind = FaultKind::MissingMember,
           .member = "/graphql/user/activity_feed/edge_web_activity_feed/edges"},
     true, {}, {}, {}},
};

class FeedTest : public ClientOnSim, public ::testing::WithParamInterface<FeedCase> {};

TEST_P(FeedTest, AccountsRoutedByFollowerStatus) {
    const FeedCase& c = GetParam();
    Boot(FeedScenario());
    SignIn();
    // The follower list decides where an account is routed, so it is fetched and verified before
    // the call that uses it.
    const FollowerList followers = host::SyncWait(client->GetMyFollowers());
    ASSERT_EQ(Ids(followers), (std::vector<std::int64_t>{11, 12}));
    StoryList stories;
    if (c.withStories) stories = host::SyncWait(client->GetStories());
    ASSERT_EQ(stories.size(), c.withStories ? 2u : 0u);
    if (c.fault) simulator->AddFault(*c.fault);

    // Declared outside the branches because the result is filled through a reference and must be
    // inspected after a throw too.
    ProfileViewersResult result;
    if (c.fails) {
        EXPECT_ANY_THROW(host::SyncWait(client->GetProfileViewers(followers, stories, result)));
    } else {
        host::SyncWait(client->GetProfileViewers(followers, stories, result));
    }
    EXPECT_EQ(Ids(result.profileViewers), c.profileViewers);
    EXPECT_EQ(Ids(result.nonFollowerViewers), c.nonFollowerViewers);
    EXPECT_EQ(Ids(result.newFollowers), c.newFollowers);
    EXPECT_EQ(simulator->Requests(Endpoint::Activity).at(0).target, "/accounts/activity/?__a=1&include_reel=true");
}

INSTANTIATE_TEST_SUITE_P(Cases, FeedTest, ::testing::ValuesIn(FEED_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientOnSim, SearchAndProfilesByNameWithASpace) {
    Boot();
    SignIn();
    FollowerList hits = host::SyncWait(client->SearchUser("ann lee"));
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0]->Id, 11);
    EXPECT_EQ(hits[0]->Username, "ann lee");
    const auto search = simulator->Requests(Endpoint::TopSearch).at(0);
    EXPECT_EQ(search.target, "/web/search/topsearch/?context=blended&query=ann+lee&include_reel=false");
    EXPECT_TRUE(host::SyncWait(client->SearchUser("zzzz.nobody")).empty());
    simulator->AddFault({.endpoint = Endpoint::TopSearch, .kind = FaultKind::NotJson});
    EXPECT_ANY_THROW(host::SyncWait(client->SearchUser("ann")));

    std::optional<User> ann = host::SyncWait(client->GetAccount("ann lee"));
    ASSERT_TRUE(ann);
    EXPECT_EQ(ann->Id, 11);
    EXPECT_EQ(ann->FollowedBy.value().Count, 7);
    EXPECT_EQ(simulator->Requests(Endpoint::Profile).at(0).target, "/ann+lee");

    std::optional<User> me = host::SyncWait(client->GetAccount(MY_NAME));
    ASSERT_TRUE(me);
    EXPECT_EQ(me->FollowedBy.value().Count, 137);
    EXPECT_EQ(me->Follow.value().Count, 40);

    sink->Clear();
    EXPECT_FALSE(host::SyncWait(client->GetAccount("nobody.here")));
    EXPECT_TRUE(sink->Contains("Account with given username does not exist."));
    // A page that holds no profile sends the client to the JSON endpoint; when that fails as well, there is none.
    simulator->AddFault({.endpoint = Endpoint::Profile, .kind = FaultKind::NotJson});
    simulator->AddFault({.endpoint = Endpoint::WebProfileInfo, .kind = FaultKind::Status, .status = 500, .times = -1});
    EXPECT_FALSE(host::SyncWait(client->GetAccount("ann lee")));
}

// A busy account's own stories: 300 stories of 800 listed viewers each, about 74 MB in one answer, come through
// whole (the transport's old 64 MiB limit failed them as a lost connection).
TEST_F(ClientOnSim, AnOwnStoriesAnswerOfSeventyFourMegabytesIsRead) {
    nlohmann::json scenario = BaseScenario();
    scenario["strangers"] = 800;
    scenario["stories"] = {{"count", 300}, {"viewers", 800}, {"hidden", 0}};
    Boot(scenario);
    SignIn();
    const StoryList stories = host::SyncWait(client->GetStories());
    ASSERT_EQ(stories.size(), 300u);
    for (const StoryItem& story : stories) ASSERT_EQ(story.StoryViewers.value().size(), 800u);
    const auto answer = simulator->Requests(Endpoint::OwnStories);
    ASSERT_EQ(answer.size(), 1u);
}

// Above the client's limit an answer fails as too large to read, never as a lost connection.
TEST_F(ClientOnSim, AnAnswerAboveTheLimitFailsAsTooLarge) {
    Boot();
    SignIn();
    HttpClientOptions small;
    small.maxBodyBytes = 4096;
    Instagram limited(std::make_shared<DefaultHttpClient>(small), log, clock,
                      ServiceConfig::Defaults().WithOrigin(simulator->Origin()), MY_NAME, PASSWORD);
    host::SyncWait(limited.Login());
    ASSERT_TRUE(limited.IsLoggedIn);
    try {
        host::SyncWait(limited.GetMyFollowers());
        ADD_FAILURE() << "no failure";
    } catch (const std::exception& e) {
        EXPECT_EQ(FailureOf(e).cause, FailureCause::AnswerTooLarge) << e.what();
    }
}

}  // namespace
}  // namespace orbilan::simtest
