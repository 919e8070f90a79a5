/*
 * Runs the client's follower, following and post listings against the simulator with faults
 * planted on chosen pages, and compares the result, the pauses, the log and the requests with what
 * is expected. Two tables drive the parameterized tests, one for the account listings and one for
 * a single page of another account's posts; the other tests arrange their own scenario. Every test
 * boots and signs in first, since signing in wipes the recorded requests, pauses and log lines,
 * and plants its faults after that. Pauses pass on a virtual clock, so they can be compared
 * exactly without being waited for.
 */
#include <algorithm>

#include "ClientOnSim.h"

namespace orbilan::simtest {
namespace {

using sim::Endpoint;
using sim::Fault;
using sim::FaultKind;

struct PagingCase {
    const char* name;
    Endpoint endpoint;  // Followers or Followings
    // Pages count from 0, while the log names the index of the page's first account: with 50
    // accounts to a page, a fault on page 2 is logged as index 100.
    std::vector<Fault> faults;
    // All pauses in order, in seconds. They start at 4 and double with each failure, and good
    // pages add none. The log line after a failure names the next pause, so one failure gives a
    // pause of 4 and the text "delay 8". Three failures give 4, 8 and 16, the last one taken
    // before the listing ends.
    std::vector<double> delays;
    // The listing is expected to end with an exception instead of a list.
    bool fails;
    std::vector<std::string> logPrefixes;  // error lines, in this order
};
void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.name; }

// The followers listing logs with the "GetFollowings()" texts and the followings listing with "GetFollowers()".
const PagingCase PAGING_CASES[] = {
    {"FollowersPageRetriedOnce",
     Endpoint::Followers,
     {{.endpoint = Endpoint::Followers, .kind = FaultKind::Status, .page = 1, .status = 500}},
     {4.0},
     false,
     {"GetFollowings() index 50->Response code is 500.", "GetFollowings() delay 8"}},
    // A rate limit in the middle is waited out, as long as the service asks, and the listing goes on from there.
    {"FollowersRateLimitWaitedOut",
     Endpoint::Followers,
     {{.endpoint = Endpoint::Followers, .kind = FaultKind::Status, .page = 1, .status = 429, .times = 2}},
     {60.0, 120.0},
     false,
     {}},
    {"FollowersPageWithoutAMemberRetried",
     Endpoint::Followers,
     {{.endpoint = Endpoint::Followers, .kind = FaultKind::MissingMember, .page = 2,
       .member = "/data/user/edge_followed_by/page_info"}},
     {4.0},
     false,
     {"GetFollowings() index 100->", "GetFollowings() delay 8"}},
    // The pause is never lowered after a good page, so three failures apart still end the listing.
    {"FollowersThirdScatteredFailureEnds",
     Endpoint::Followers,
     {{.endpoint = Endpoint::Followers, .kind = FaultKind::Status, .page = 0, .status = 503},
      {.endpoint = Endpoint::Followers, .kind = FaultKind::NotJson, .page = 1},
      {.endpoint = Endpoint::Followers, .kind = FaultKind::Truncated, .page = 2}},
     {4.0, 8.0, 16.0},
     true,
     {"GetFollowings() index 0->Response code is 503.", "GetFollowings() delay 8", "GetFollowings() index 50->",
      "GetFollowings() delay 16", "GetFollowings() index 100->"}},
    // An account without an id is no account the list can be compared by; its page is asked for again.
    {"FollowersPageWithNullIdsRetried",
     Endpoint::Followers,
     {{.endpoint = Endpoint::Followers, .kind = FaultKind::NullMember, .page = 1,
       .member = "/data/user/edge_followed_by/edges/*/node/id"}},
     {4.0},
     false,
     {"GetFollowings() index 50->An account of the page has no \"id\"", "GetFollowings() delay 8"}},
    {"FollowingsWithoutIdsEndTheListing",
     Endpoint::Followings,
     {{.endpoint = Endpoint::Followings, .kind = FaultKind::MissingMember, .page = 0,
       .member = "/data/user/edge_follow/edges/3/node/id", .times = -1}},
     {4.0, 8.0, 16.0},
     true,
     {"GetFollowers() index 0->An account of the page has no", "GetFollowers() delay 8", "GetFollowers() index 0->",
      "GetFollowers() delay 16", "GetFollowers() index 0->"}},
    {"FollowingsTruncatedPageRetried",
     Endpoint::Followings,
     {{.endpoint = Endpoint::Followings, .kind = FaultKind::Truncated, .page = 0}},
     {4.0},
     false,
     {"GetFollowers() index 0->", "GetFollowers() delay 8"}},
    {"FollowingsThreeFailuresInARowEnd",
     Endpoint::Followings,
     {{.endpoint = Endpoint::Followings, .kind = FaultKind::Status, .page = 0, .status = 500, .times = 3}},
     {4.0, 8.0, 16.0},
     true,
     {"GetFollowers() index 0->", "GetFollowers() delay 8", "GetFollowers() index 0->", "GetFollowers() delay 16",
      "GetFollowers() index 0->Response code is 500."}},
};

class PagingTest : public ClientOnSim, public ::testing::WithParamInterface<PagingCase> {};

// Goes through one case from the outside in: the outcome, the pauses, the error lines and finally
// the requests as the simulator received them.
TEST_P(PagingTest, RetriesPacingAndResult) {
    const PagingCase& c = GetParam();
    Boot();
    SignIn();
    for (const Fault& fault : c.faults) simulator->AddFault(fault);
    const bool followers = c.endpoint == Endpoint::Followers;

    // Stays empty when the listing throws, which lets the check after the try block compare both
    // outcomes with the case.
    std::optional<FollowerList> result;
    try {
        result = host::SyncWait(followers ? client->GetMyFollowers() : client->GetMyFollowings());
    } catch (const std::exception& e) {
        // Catches a failure nobody expected and shows its message; the opposite, a listing that
        // should have failed but did not, is caught by the has_value() comparison below.
        EXPECT_TRUE(c.fails) << e.what();
    }
    EXPECT_EQ(result.has_value(), !c.fails);
    EXPECT_EQ(clock.Delays(), c.delays);
    // Each page joins once, whole, even when its first answer was read in part.
    if (result) { EXPECT_EQ(Ids(*result), followers ? simulator->FollowerIds() : simulator->FollowingIds()); }

    std::vector<std::string> errors;
    for (const auto& entry : sink->Entries()) {
        if (entry.level == host::LogLevel::Error) errors.push_back(entry.line);
    }
    // The sizes must agree before the loop, which uses one index for both vectors.
    ASSERT_EQ(errors.size(), c.logPrefixes.size()) << sink->AllText();
    for (size_t i = 0; i < errors.size(); ++i) EXPECT_TRUE(errors[i].starts_with(c.logPrefixes[i])) << errors[i];
    // 32 would follow 16, so its absence shows that the third failure announces no further pause.
    // It looks through lines of every level, not just the errors.
    EXPECT_FALSE(sink->Contains("delay 32"));

    const auto requests = simulator->Requests(c.endpoint);
    ASSERT_FALSE(requests.empty());
    // The values are compared as JSON strings, so a client that sent them as numbers would fail.
    // The simulator still answers with 50 accounts at a time despite the large "first", which is
    // why the listing has to follow the cursors.
    EXPECT_EQ(Variables(requests[0]),
              (nlohmann::json{{"id", std::to_string(ME)}, {"first", "2147483647"}, {"after", ""}}));
    // The variables travel escaped with lower-case hexadecimal digits.
    EXPECT_NE(requests[0].target.find("&variables=%7b%22id%22%3a%2217841400000001%22%2c%22first%22%3a%222147483647%22"
                                      "%2c%22after%22%3a%22%22%7d"),
              std::string::npos)
        << requests[0].target;
    // A retried page asks for the same cursor again.
    for (size_t i = 1; i < requests.size(); ++i) {
        // Failures that show in the status are compared here. A client that moved on after a
        // failure, or started over from the beginning, would send other variables.
        if (requests[i - 1].status != 200) { EXPECT_EQ(Variables(requests[i]), Variables(requests[i - 1])); }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PagingTest, ::testing::ValuesIn(PAGING_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientOnSim, AccountWithoutFollowersIsOneRequest) {
    nlohmann::json scenario = BaseScenario();
    // An empty array takes the place of the object with the count. An empty first page must count
    // as a complete answer: treated as a failure, it would be retried and leave pauses behind.
    scenario["followers"] = nlohmann::json::array();
    Boot(scenario);
    SignIn();
    EXPECT_TRUE(host::SyncWait(client->GetMyFollowers()).empty());
    EXPECT_EQ(simulator->Requests(Endpoint::Followers).size(), 1u);
    EXPECT_TRUE(clock.Delays().empty());
}

// A followings page goes to the log as its start and its length only, however long the listing.
TEST_F(ClientOnSim, FollowingsPagesAreLoggedCutToTheirStart) {
    nlohmann::json scenario = BaseScenario();
    // 120 accounts in pages of 50 make three pages of 50, 50 and 20, and so three log lines.
    scenario["followings"] = {{"count", 120}, {"fromFollowers", 25}};
    Boot(scenario);
    SignIn();
    host::SyncWait(client->GetMyFollowings());

    std::vector<std::string> pages;
    for (const auto& entry : sink->Entries()) {
        if (entry.level == host::LogLevel::Info && entry.line.starts_with("{\"data\"")) pages.push_back(entry.line);
    }
    ASSERT_EQ(pages.size(), 3u) << sink->AllText();
    for (const std::string& line : pages) {
        // Searched from the end, because the logged start of the page may itself contain the same
        // two characters.
        const size_t open = line.rfind(" (");
        ASSERT_NE(open, std::string::npos) << line;
        // stoul stops at the first character that is no digit, so "2500 bytes)" gives 2500.
        const size_t length = std::stoul(line.substr(open + 2));
        EXPECT_TRUE(line.ends_with(" bytes)")) << line;
        EXPECT_GT(length, 2000u);
        EXPECT_EQ(line.substr(open - 3, 3), "...");
        // The line is made of 2000 characters of the page, "...", and the full length in brackets.
        // This check fixes the cut at exactly 2000.
        EXPECT_EQ(open - 3, 2000u);
    }
}

TEST_F(ClientOnSim, AllPostsWithPacingAndRetries) {
    Boot();
    SignIn();
    // Page 0 comes at once and page 1 at its third attempt, which makes four requests. The pauses
    // before them are 1, 1, 2 and 4 seconds.
    simulator->AddFault({.endpoint = Endpoint::Medias, .kind = FaultKind::Status, .page = 1, .status = 500, .times = 2});
    std::vector<Media> posts = host::SyncWait(client->GetMyMedias(ME, PostListingGuard()));

    ASSERT_EQ(posts.size(), 30u);
    // A pause before every request, doubled after each failure and back to one second after a good page.
    EXPECT_EQ(clock.Delays(), (std::vector<double>{1.0, 1.0, 2.0, 4.0}));
    // The logged count is the running total, not the size of the page: 24, then 24 + 6.
    EXPECT_TRUE(sink->Contains("Media counting: 24"));
    EXPECT_TRUE(sink->Contains("Media counting: 30"));
    EXPECT_EQ(sink->Count("GetMediasByUserId() delay 4"), 1u);
    const auto requests = simulator->Requests(Endpoint::Medias);
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(Variables(requests[0]), (nlohmann::json{{"id", std::to_string(ME)}, {"first", "32767"}, {"after", ""}}));
    // A set, so that a page joined twice or a post repeated after a retry shows up as fewer than
    // 30 ids.
    std::set<std::string> ids;
    for (const Media& post : posts) {
        ids.insert(post.Id.value_or(""));
        ASSERT_TRUE(post.Owner);
        EXPECT_EQ(post.Owner->Id, ME);
        // In the simulator's data only posts whose id ends in 0 or 5 have a location. Comparing
        // presence both ways catches a location that was lost as well as one that was made up.
        EXPECT_EQ(post.Location.has_value(), post.Id->back() == '0' || post.Id->back() == '5') << *post.Id;
    }
    EXPECT_EQ(ids.size(), 30u);
}

// Failures apart count together, as in the follower listings: the third ends the listing with its error.
TEST_F(ClientOnSim, AllPostsGiveUpAtTheThirdFailedRequest) {
    Boot();
    SignIn();
    simulator->AddFault({.endpoint = Endpoint::Medias, .kind = FaultKind::Status, .page = 0, .status = 500});
    simulator->AddFault({.endpoint = Endpoint::Medias, .kind = FaultKind::Status, .page = 1, .status = 500, .times = -1});
    EXPECT_THROW(host::SyncWait(client->GetMyMedias(ME, PostListingGuard())), std::exception);
    // Request 1 fails on page 0, request 2 brings it, and requests 3 and 4 fail on page 1. That is
    // the third failure in all, though only the second in a row.
    EXPECT_EQ(simulator->Requests(Endpoint::Medias).size(), 4u);
    // The good page between the failures sets the pause back to 1, so each of the first two
    // failures doubles it to 2. The count of failures is not set back with it.
    EXPECT_EQ(sink->Count("GetMediasByUserId() delay 2"), 2u);
    EXPECT_EQ(sink->Count("GetMediasByUserId() delay 4"), 0u) << "no pause after the attempt that gave up";
}

TEST_F(ClientOnSim, AllPostsEndAtALastPageWithoutCursor) {
    Boot();
    SignIn();
    // Page 1 is the last one, with posts 25 to 30. Nothing follows it, so a missing cursor there
    // must be neither an error nor a reason to ask again.
    simulator->AddFault({.endpoint = Endpoint::Medias, .kind = FaultKind::MissingMember, .page = 1,
                         .member = "/data/user/edge_owner_to_timeline_media/page_info/end_cursor"});
    std::vector<Media> posts = host::SyncWait(client->GetMyMedias(ME, PostListingGuard()));

    EXPECT_EQ(posts.size(), 30u);
    EXPECT_EQ(simulator->Requests(Endpoint::Medias).size(), 2u);
    EXPECT_FALSE(sink->Contains("GetMediasByUserId() index"));
}

TEST_F(ClientOnSim, CancelledPostListingEndsAfterTheRequestUnderWay) {
    nlohmann::json scenario = BaseScenario();
    // 60 posts make pages of 24, 24 and 12, so a third page exists that the cancelled listing must
    // leave alone.
    scenario["posts"]["count"] = 60;
    Boot(scenario);
    SignIn();
    // The session cancels once the service has received the second page request, while it is being answered.
    std::vector<Media> posts = host::SyncWait(
        client->GetMyMedias(ME, [this] { return simulator->Requests(Endpoint::Medias).size() >= 2; }));
    // Two pages of 24: the answer that was under way when the listing was cancelled is still kept.
    EXPECT_EQ(posts.size(), 48u);
    EXPECT_EQ(simulator->Requests(Endpoint::Medias).size(), 2u);
}

// One request for a page of account 11, which has 30 posts and is asked for 21 at a time. The
// first page therefore has 21 posts and a cursor, the second 9 and none.
struct MediaPageCase {
    const char* name;
    std::optional<Fault> fault;
    bool secondPage;  // ask for the page after the first
    // Empty when the client is expected to give up and return no page.
    std::optional<size_t> posts;
    bool hasCursor;
    // One pause of 1.5 seconds comes before each attempt, the first included, and it does not
    // grow. The number of entries is thus the number of attempts, three at most.
    std::vector<double> delays;
    const char* logLine;
};
void PrintTo(const MediaPageCase& c, std::ostream* os) { *os << c.name; }

const MediaPageCase MEDIA_PAGE_CASES[] = {
    {"FirstPage", std::nullopt, false, 21, true, {1.5}, "Media page counting: 21"},
    {"LastPage", std::nullopt, true, 9, false, {1.5}, "Media page counting: 9"},
    // The cursor is read only when there is a next page.
    {"LastPageWithoutCursor",
     Fault{.endpoint = Endpoint::Medias, .kind = FaultKind::MissingMember,
           .member = "/data/user/edge_owner_to_timeline_media/page_info/end_cursor"},
     true, 9, false, {1.5}, "Media page counting: 9"},
    {"TwoFailuresThenThePage",
     Fault{.endpoint = Endpoint::Medias, .kind = FaultKind::NotJson, .times = 2},
     false, 21, true, {1.5, 1.5, 1.5}, "Media page counting: 21"},
    {"ThreeFailuresGiveUp",
     Fault{.endpoint = Endpoint::Medias, .kind = FaultKind::Status, .status = 500, .times = 3},
     false, std::nullopt, false, {1.5, 1.5, 1.5}, "GetMediasByUserId() Errors 3"},
};

class MediaPageTest : public ClientOnSim, public ::testing::WithParamInterface<MediaPageCase> {};

TEST_P(MediaPageTest, OnePageOfAnotherAccount) {
    const MediaPageCase& c = GetParam();
    Boot();
    SignIn();
    std::string cursor;
    if (c.secondPage) {
        // The cursor has to come from a real first page, fetched before the fault is planted, as
        // the fault would otherwise hit this request. Its pause is cleared so that the case counts
        // only its own.
        cursor = host::SyncWait(client->GetMediasPageByUserId(11, 21, "")).value().endCursor;
        clock.ClearDelays();
    }
    if (c.fault) simulator->AddFault(*c.fault);
    // Counts calls of the callback passed with the request: once after the third failed attempt,
    // not once per attempt, and not at all when a later attempt succeeds.
    int gaveUp = 0;
    std::optional<Page<Media>> page = host::SyncWait(client->GetMediasPageByUserId(11, 21, cursor, [&] { ++gaveUp; }));

    EXPECT_EQ(gaveUp, c.posts ? 0 : 1);
    EXPECT_EQ(page.has_value(), c.posts.has_value());
    if (page) {
        EXPECT_EQ(page->list.size(), *c.posts);
        EXPECT_EQ(!page->endCursor.empty(), c.hasCursor);
        for (const Media& post : page->list) EXPECT_EQ(post.Owner.value().Id, 11);
    }
    EXPECT_EQ(clock.Delays(), c.delays);
    EXPECT_TRUE(sink->Contains(c.logLine)) << sink->AllText();
}

INSTANTIATE_TEST_SUITE_P(Cases, MediaPageTest, ::testing::ValuesIn(MEDIA_PAGE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbilan::simtest
