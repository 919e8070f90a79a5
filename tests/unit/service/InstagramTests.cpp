#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "host/async/Start.h"
#include "service/Instagram.h"
#include "service/exceptions/InstagramException.h"
#include "service/exceptions/InstagramNotFoundException.h"
#include "service/exceptions/SignInRefused.h"
#include "service/json/JsonError.h"
#include "ScriptedHttpClient.h"

namespace orbilan {
namespace {

using testing::ScriptedHttpClient;

// The tests look for these in request URIs to tell which listing was asked for.
constexpr const char* FOLLOWERS_HASH = "c76146de99bb02f6415203be841dd25a";
constexpr const char* FOLLOWINGS_HASH = "d04b0a864b4b54837c0d870b0e77e076";
constexpr const char* MEDIAS_HASH = "42323d64886122307be10013ad2dcc44";

// Undoes form encoding: '+' becomes a space and %XX the byte with that hex value, so
// "p%26%3Dss+word" gives "p&=ss word". A '%' with fewer than two characters after it is copied as
// it stands.
std::string Decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Takes everything up to the end of the URI, so `variables` has to be present and be the last
// parameter.
std::string VariablesOf(const std::string& uri) { return Decode(uri.substr(uri.find("variables=") + 10)); }

// The id is sent as a string and the other two fields as null, so every list built from these
// nodes also exercises null handling.
std::string FollowerNode(int id) {
    return R"({"node":{"id":")" + std::to_string(id) + R"(","username":"u)" + std::to_string(id) +
           R"(","full_name":null,"is_private":null}})";
}

// `cursor` is pasted in as raw JSON: pass it with its own quotes, or as null. The count stays 9
// whatever ids are given, so it says nothing about the length of the listing.
std::string FollowerPageBody(const char* edge, std::vector<int> ids, const char* cursor, bool next) {
    std::string edges;
    for (int id : ids) edges += (edges.empty() ? "" : ",") + FollowerNode(id);
    return std::string(R"({"data":{"user":{")") + edge + R"(":{"count":9,"edges":[)" + edges +
           R"(],"page_info":{"has_next_page":)" + (next ? "true" : "false") + R"(,"end_cursor":)" + cursor + "}}}}}";
}

ResponseResult Ok(std::string body) { return {200, std::move(body)}; }

// Keeps order and duplicates, which lets tests compare both.
std::vector<std::int64_t> IdsOf(const FollowerList& list) {
    std::vector<std::int64_t> ids;
    for (const auto& f : list) ids.push_back(f->Id);
    return ids;
}

class InstagramTest : public ::testing::Test {
protected:
    // Builds a fresh client with user id 77, so listings can run without a login. Must be called
    // before `client` or `http` is used, as both are null until then. Locals that the handler
    // captures by reference have to live until the last request.
    void Script(ScriptedHttpClient::Handler handler) {
        http = std::make_shared<ScriptedHttpClient>(std::move(handler));
        // The password holds '&', '=' and a space, characters that would break a form body if they
        // were sent unescaped.
        client = std::make_unique<Instagram>(http, log, clock, ServiceConfig::Defaults(), "me", "p&=ss word");
        client->userId = 77;
    }
    // Copies of the requests whose URI contains `part`, in the order in which the double lists
    // them.
    std::vector<ScriptedHttpClient::Request> RequestsTo(std::string_view part) const {
        std::vector<ScriptedHttpClient::Request> matching;
        for (auto& r : http->Requests()) {
            if (r.uri.find(part) != std::string::npos) matching.push_back(r);
        }
        return matching;
    }

    void SetUp() override { log.AddSink(sink); }

    host::Log log;
    std::shared_ptr<host::CaptureSink> sink = std::make_shared<host::CaptureSink>();
    host::VirtualClock clock;
    std::shared_ptr<ScriptedHttpClient> http;
    // Declared after the log and the clock it is built with, so it is destroyed before them.
    std::unique_ptr<Instagram> client;
};

TEST_F(InstagramTest, LoginOutcomes) {
    struct Case {
        const char* name;
        const char* home;
        ResponseResult login;
        const char* error;  // nullptr: completes
        bool loggedIn;
        std::int64_t userId;
        std::optional<std::string> username;
        const char* token;
    };
    const Case cases[] = {
        {"authenticated", R"(<script>{"config":{"csrf_token":"tok123","x":1}}</script>)",
         Ok(R"({"authenticated":true,"user":true,"userId":"4242","status":"ok"})"), nullptr, true, 4242, "me_real",
         "tok123"},
        {"no token", "<html>no token here</html>", Ok(R"({"authenticated":false,"user":true,"status":"ok"})"),
         nullptr, false, 0, std::nullopt, ""},
        {"refused", R"(csrf_token":"t")", {400, R"({"message":"checkpoint"})"}, "400", false, 0, std::nullopt, "t"},
        {"not json", R"(csrf_token":"t")", Ok("<html>"), "", false, 0, std::nullopt, "t"},
        {"bad id", R"(csrf_token":"t")", Ok(R"({"authenticated":true,"userId":"12a"})"),
         "Cannot unmarshal type long", false, 0, std::nullopt, "t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink->Clear();
        clock.ClearDelays();
        Script([&](const ScriptedHttpClient::Request& r) -> ResponseResult {
            if (r.method == "POST") return c.login;
            if (r.uri.find("be74df6f00b60e676929508979bee98c") != std::string::npos) {
                return Ok(R"({"data":{"user":{"id":"4242","username":"me_real","edge_x":{"username":"other"}}}})");
            }
            return Ok(c.home);
        });
        client->userId = 0;
        if (c.error == nullptr) {
            host::SyncWait(client->Login());
        } else {
            try {
                host::SyncWait(client->Login());
                ADD_FAILURE() << "no error";
            } catch (const std::exception& e) {
                if (*c.error) {
                    EXPECT_EQ(std::string(e.what()), c.error);
                }
                EXPECT_EQ(dynamic_cast<const InstagramException*>(&e), nullptr);
                // A refusal is typed: the status without parsing the message.
                const auto* refused = dynamic_cast<const SignInRefused*>(&e);
                EXPECT_EQ(refused != nullptr, std::string(c.name) == "refused");
                if (refused) {
                    EXPECT_EQ(std::to_string(refused->status), e.what());
                }
            }
        }
        EXPECT_EQ(client->IsLoggedIn, c.loggedIn);
        EXPECT_EQ(client->userId, c.userId);
        EXPECT_EQ(client->username, c.username);

        auto posts = RequestsTo("/accounts/login/ajax/");
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].body, "username=me&password=p%26%3Dss+word");
        EXPECT_EQ(Decode(posts[0].body->substr(posts[0].body->find("password=") + 9)), "p&=ss word");
        HttpHeaders expected{{"referer", "https://www.instagram.com/"},
                             {"X-CSRFToken", c.token},
                             {"user-agent", client->UserAgent}};
        EXPECT_EQ(posts[0].headers, expected);
        EXPECT_EQ(client->Headers(), expected);
        EXPECT_FALSE(sink->Contains("p&=ss"));
    }
}

// A refusal by status throws and logs status and body together; a refusal by `authenticated`
// returns normally and leaves only a log line to tell of it.
TEST_F(InstagramTest, LoginLogLines) {
    Script([](const ScriptedHttpClient::Request& r) {
        return r.method == "POST" ? ResponseResult{400, "refused body"} : Ok("");
    });
    EXPECT_THROW(host::SyncWait(client->Login()), std::runtime_error);
    EXPECT_EQ(sink->Count("400 refused body"), 1u);

    Script([](const ScriptedHttpClient::Request& r) {
        return r.method == "POST" ? Ok(R"({"authenticated":false})") : Ok("");
    });
    host::SyncWait(client->Login());
    EXPECT_EQ(sink->Count("authModel.authenticated false"), 1u);
}

// The user name is found by scanning tokens, not by following a path through the JSON. After the
// first string or key "username", opening braces and nulls are passed over and the next token with
// a value is taken, even if it is a key: a null user name followed by "after" gives "after", and
// the number 42 gives "42".
TEST_F(InstagramTest, UsernameIsTheTokenAfterTheFirstUsernameToken) {
    struct Case {
        const char* body;
        std::optional<std::string> result;
    };
    const Case cases[] = {
        {R"({"data":{"user":{"id":"1","username":"bob","x":{"username":"eve"}}}})", "bob"},
        {R"({"a":[1,"username",{"k":"next"}]})", "k"},
        {R"({"username":null,"after":"v"})", "after"},
        {R"({"username":42})", "42"},
        {R"({"data":{"user":{"id":"1"}}})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Script([&](const ScriptedHttpClient::Request&) { return Ok(c.body); });
        EXPECT_EQ(host::SyncWait(client->GetUsername()), c.result);
    }
    Script([](const ScriptedHttpClient::Request&) { return Ok(R"({"username":"","username2":"x"})"); });
    // An empty user name is an error, unlike a missing one, which gives no value.
    EXPECT_THROW(host::SyncWait(client->GetUsername()), std::runtime_error);
    EXPECT_EQ(sink->Count("Found username, but its empty"), 1u);
}

// GetAccount turns each of these failures into an empty optional instead of an exception: a
// missing page, a page without data, data it cannot use and a server error. Callers can tell them
// apart only by the log.
TEST_F(InstagramTest, AccountIsAbsentOnEveryFailure) {
    const std::string good = R"(<script>window._sharedData = {"entry_data":{"ProfilePage":[{"graphql":{"user":)"
                             R"({"id":"9","username":"ana","edge_followed_by":{"count":3},"is_private":false}}}]}};</script>)";
    std::map<std::string, ResponseResult> pages = {
        {"ana", Ok("<html>\n" + good + "\n</html>")},
        {"gone", {404, "not here"}},
        {"plain", Ok("<html>nothing</html>")},
        {"split", Ok("window._sharedData = {\"entry_data\":{}}\n;</script>")},
        {"nulls", Ok(R"(window._sharedData = {"entry_data":{"ProfilePage":[{"graphql":{"user":{"is_private":null}}}]}};</script>)")},
        {"broken", {500, "oops"}},
    };
    // The account name is the last path segment of the URI. A name that is not in the map makes
    // `at` throw inside the handler.
    Script([&](const ScriptedHttpClient::Request& r) { return pages.at(r.uri.substr(r.uri.rfind('/') + 1)); });

    auto ana = host::SyncWait(client->GetAccount("ana"));
    ASSERT_TRUE(ana.has_value());
    EXPECT_EQ(ana->Id, 9);
    EXPECT_EQ(ana->FollowedBy->Count, 3);
    for (const char* name : {"gone", "plain", "split", "nulls", "broken"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(host::SyncWait(client->GetAccount(name)).has_value());
    }
    // Five accounts are absent, but this line appears once: only the 404 is logged as an account
    // that does not exist.
    EXPECT_EQ(sink->Count("Account with given username does not exist."), 1u);
    EXPECT_TRUE(sink->Contains("Response Code Query: 404"));
}

TEST(InstagramStatusTest, StatusCheckErrors) {
    host::Log log;
    EXPECT_NO_THROW(Instagram::CheckStatusCode({200, ""}, log));
    EXPECT_THROW(Instagram::CheckStatusCode({404, ""}, log), InstagramNotFoundException);
    try {
        Instagram::CheckStatusCode({500, "down"}, log);
        FAIL();
    } catch (const InstagramNotFoundException&) {
        FAIL() << "500 is no missing account";
    } catch (const InstagramException& e) {
        // The body ("down") is left out: an error page's text has no place in the log or on the console.
        EXPECT_STREQ(e.what(), "Response code is 500.");
        EXPECT_EQ(FailureOf(e).cause, FailureCause::ServiceFailed);
        EXPECT_EQ(FailureOf(e).status, 500);
    }
}

// The cursor in the request picks the reply. Page one leads to c1, whose first request fails with
// 500; after a pause of 4 seconds the same cursor is asked for again, and c2 brings the last page.
// That makes four requests for three pages, with no follower lost or doubled.
TEST_F(InstagramTest, FollowerPagingRetriesAFailedPageOnce) {
    std::atomic<int> secondPageCalls = 0;
    Script([&](const ScriptedHttpClient::Request& r) -> ResponseResult {
        std::string vars = VariablesOf(r.uri);
        if (vars.find(R"("after":"")") != std::string::npos) return Ok(FollowerPageBody("edge_followed_by", {1, 2}, R"("c1")", true));
        if (vars.find(R"("after":"c1")") != std::string::npos) {
            if (secondPageCalls++ == 0) return {500, "rate limited"};
            return Ok(FollowerPageBody("edge_followed_by", {3, 4}, R"("c2")", true));
        }
        return Ok(FollowerPageBody("edge_followed_by", {5}, "null", false));
    });
    FollowerList followers = host::SyncWait(client->GetMyFollowers());

    EXPECT_EQ(IdsOf(followers), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(clock.Delays(), std::vector<double>{4.0});
    EXPECT_FALSE(followers[0]->FullName.has_value());
    auto requests = http->Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_NE(requests[0].uri.find(FOLLOWERS_HASH), std::string::npos);
    EXPECT_EQ(VariablesOf(requests[0].uri), R"({"id":"77","first":"2147483647","after":""})");
    // Checked on the undecoded URI, because decoding would hide that the JSON is fully escaped and
    // that the hex digits are lower case.
    EXPECT_NE(requests[0].uri.find("variables=%7b%22id%22%3a%2277%22%2c"), std::string::npos);
    // The followers listing logs with the followings' label.
    EXPECT_TRUE(sink->Contains("GetFollowings() index 2->Response code is 500."));
    // The delay is doubled right after the pause of 4, so the line shows the length of the next
    // pause, which is not needed here.
    EXPECT_EQ(sink->Count("GetFollowings() delay 8"), 1u);
}

// Even calls fail and odd calls succeed, so no two failures follow each other. The third failure
// still ends the listing: neither the failure count nor the delay is reset by a good page.
TEST_F(InstagramTest, ThirdFailedPageEndsTheListingEvenAfterSuccesses) {
    std::atomic<int> calls = 0;
    Script([&](const ScriptedHttpClient::Request&) -> ResponseResult {
        int n = calls++;
        if (n % 2 == 0) return Ok("{\"data\":");  // truncated
        return Ok(FollowerPageBody("edge_follow", {n}, R"("c")", true));
    });
    EXPECT_THROW(host::SyncWait(client->GetMyFollowings()), json::JsonException);
    // Three failures at calls 0, 2 and 4 pause for 4, 8 and 16 seconds. The last pause is still
    // taken before the exception leaves, but the doubling to 32 is no longer logged.
    EXPECT_EQ(clock.Delays(), (std::vector<double>{4.0, 8.0, 16.0}));
    EXPECT_EQ(calls.load(), 5);
    EXPECT_EQ(sink->Count("GetFollowers() delay 8"), 1u);
    EXPECT_EQ(sink->Count("GetFollowers() delay 16"), 1u);
    EXPECT_FALSE(sink->Contains("GetFollowers() delay 32"));
    // The 2 agrees with the two accounts collected when call 4 fails.
    EXPECT_TRUE(sink->Contains("GetFollowers() index 2->"));
    EXPECT_FALSE(sink->Contains("GetFollowings()"));
    EXPECT_NE(http->Requests()[0].uri.find(FOLLOWINGS_HASH), std::string::npos);
}

// A follower listing does not pause ahead of its first request, unlike the media listing, which
// waits a second.
TEST_F(InstagramTest, EmptyFollowerListIsOneRequest) {
    Script([](const ScriptedHttpClient::Request&) { return Ok(FollowerPageBody("edge_followed_by", {}, "null", false)); });
    EXPECT_TRUE(host::SyncWait(client->GetFollowersByUserId(5, 100)).empty());
    EXPECT_EQ(http->Requests().size(), 1u);
    EXPECT_TRUE(clock.Delays().empty());
}

// Each like count is ten times the id, so a test can tell that the two belong together. `cursor`
// is raw JSON here too.
std::string MediaPageBody(std::vector<int> ids, const char* cursor, bool next) {
    std::string edges;
    for (int id : ids) {
        edges += (edges.empty() ? "" : ",") + (R"({"node":{"id":")" + std::to_string(id) +
                                               R"(","edge_media_preview_like":{"count":)" + std::to_string(id * 10) +
                                               R"(},"location":null,"video_view_count":null}})");
    }
    return R"({"data":{"user":{"edge_owner_to_timeline_media":{"count":3,"edges":[)" + edges +
           R"(],"page_info":{"has_next_page":)" + (next ? "true" : "false") + R"(,"end_cursor":)" + cursor + "}}}}}";
}

TEST_F(InstagramTest, MediaListingPausesBeforeEveryRequestAndBacksOff) {
    std::atomic<int> calls = 0;
    Script([&](const ScriptedHttpClient::Request&) -> ResponseResult {
        int n = calls++;
        if (n == 0) return Ok(MediaPageBody({1, 2}, R"("a")", true));
        if (n < 3) return {429, "slow down"};
        return Ok(MediaPageBody({3}, R"("b")", false));
    });
    std::vector<Media> medias = host::SyncWait(client->GetMyMedias(88, [] { return false; }));
    ASSERT_EQ(medias.size(), 3u);
    EXPECT_EQ(medias[2].Id, "3");
    EXPECT_EQ(medias[0].LikesCount->Count, 10);
    EXPECT_EQ(clock.Delays(), (std::vector<double>{1, 1, 2, 4}));
    EXPECT_EQ(VariablesOf(http->Requests()[0].uri), R"({"id":"88","first":"32767","after":""})");
    EXPECT_EQ(VariablesOf(http->Requests()[1].uri), R"({"id":"88","first":"32767","after":"a"})");
    EXPECT_NE(http->Requests()[0].uri.find(MEDIAS_HASH), std::string::npos);
    EXPECT_EQ(sink->Count("Media counting: 2"), 1u);
    EXPECT_EQ(sink->Count("Media counting: 3"), 1u);
    EXPECT_EQ(sink->Count("GetMediasByUserId() delay 4"), 1u);
    EXPECT_TRUE(sink->Contains("GetMediasByUserId() index 2->Response code is 429."));
}

// The cancel check takes effect after a request, not before it: the page under way is kept and the
// next one is not fetched, although the reply announces more.
TEST_F(InstagramTest, MediaListingStopsWhenCancelledAfterTheRequestUnderWay) {
    Script([](const ScriptedHttpClient::Request&) { return Ok(MediaPageBody({1}, R"("more")", true)); });
    std::vector<Media> medias = host::SyncWait(client->GetMyMedias(88, [] { return true; }));
    EXPECT_EQ(medias.size(), 1u);
    EXPECT_EQ(http->Requests().size(), 1u);

    Script([](const ScriptedHttpClient::Request&) { return Ok(MediaPageBody({}, "null", false)); });
    // The clock is shared by both scripts, so the pause of the first run has to go before the
    // second is compared.
    clock.ClearDelays();
    EXPECT_TRUE(host::SyncWait(client->GetMyMedias(88, [] { return false; })).empty());
    EXPECT_EQ(clock.Delays(), std::vector<double>{1.0});
    EXPECT_EQ(sink->Count("Media counting: 0"), 1u);
}

// Fetching a single page ends in an empty optional after three failures instead of an exception.
// The pause stays at 1.5 seconds, with no back-off.
TEST_F(InstagramTest, MediaPageGivesUpAfterThreeAttempts) {
    Script([](const ScriptedHttpClient::Request& r) -> ResponseResult {
        if (VariablesOf(r.uri).find(R"("after":"x")") != std::string::npos) return Ok(MediaPageBody({1}, R"("next")", false));
        return {500, "down"};
    });
    auto page = host::SyncWait(client->GetMediasPageByUserId(5, 21, "x"));
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->endCursor, "");
    EXPECT_EQ(page->list.size(), 1u);
    EXPECT_EQ(VariablesOf(http->Requests()[0].uri), R"({"id":"5","first":"21","after":"x"})");

    clock.ClearDelays();
    int hookCalls = 0;
    EXPECT_FALSE(host::SyncWait(client->GetMediasPageByUserId(5, 21, "", [&] { ++hookCalls; })).has_value());
    // The hook runs once for the whole call, not once for each of the three attempts.
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(clock.Delays(), (std::vector<double>{1.5, 1.5, 1.5}));
    EXPECT_EQ(sink->Count("GetMediasByUserId() Errors 3"), 1u);
    EXPECT_TRUE(sink->Contains("GetMediasPageByUserId() Response code is 500."));
}

// `viewers` is a comma-separated run of FollowerNode texts; left out, the story has an empty
// viewer list rather than none.
std::string Story(const char* id, int owner, std::string viewers = "") {
    return std::string(R"({"id":")") + id + R"(","owner":{"id":")" + std::to_string(owner) +
           R"("},"story_view_count":5,"edge_story_media_viewers":{"edges":[)" + viewers + "]}}";
}

// Each entry of `reels` is a complete edge as JSON text.
std::string Tray(std::vector<std::string> reels) {
    std::string body = R"({"data":{"user":{"feed_reels_tray":{"edge_reels_tray_to_reel":{"edges":[)";
    for (std::size_t i = 0; i < reels.size(); ++i) body += (i ? "," : "") + reels[i];
    return body + "]}}}}}";
}

// The signed-in user is 77. The stories a, b and c are taken; d belongs to 5 and ends the run, so
// e is left out although 77 owns it.
TEST_F(InstagramTest, OwnStoriesAreTheUnbrokenRunAtTheTrayHead) {
    std::string viewers = FollowerNode(1) + "," + FollowerNode(2);
    std::string body = Tray({R"({"node":{"items":[)" + Story("a", 77, viewers) + "," + Story("b", 77) + "," +
                                 Story("c", 77, FollowerNode(3)) + "]}}",
                             R"({"node":{"items":[)" + Story("d", 5) + "," + Story("e", 77) + "]}}"});
    Script([&](const ScriptedHttpClient::Request&) { return Ok(body); });
    StoryList stories = host::SyncWait(client->GetStories());
    ASSERT_EQ(stories.size(), 3u);
    EXPECT_EQ(stories[2].Id, "c");
    EXPECT_EQ(IdsOf(*stories[0].StoryViewers), (std::vector<std::int64_t>{1, 2}));
    EXPECT_TRUE(stories[1].StoryViewers->empty());
    EXPECT_FALSE(stories[0].StoryViewers->at(0)->FullName.has_value());
    EXPECT_EQ(VariablesOf(http->Requests()[0].uri),
              R"({"only_stories":true,"stories_prefetch":true,"stories_video_dash_manifest":false})");

    // With a foreign story at the very front the run has no length, even though an own story
    // follows.
    std::string foreign = Tray({R"({"node":{"items":[)" + Story("d", 5) + "," + Story("e", 77) + "]}}"});
    Script([&](const ScriptedHttpClient::Request&) { return Ok(foreign); });
    EXPECT_TRUE(host::SyncWait(client->GetStories()).empty());
}

// The tray is fetched once and its ids are kept; each call then asks for the items of up to six
// reels. Index 2 gets the remaining two, 113 and 114. Index 3 lies past the end: it gives an empty
// list without a request, yet still returns the total of 14.
TEST_F(InstagramTest, TrayOfFourteenReelsIsPagedBySix) {
    std::vector<std::string> reels;
    // Odd ids are written as strings and even ones as numbers; both forms have to be read.
    for (int i = 1; i <= 14; ++i) reels.push_back(R"({"node":{"id":)" + (i % 2 ? "\"" + std::to_string(100 + i) + "\"" : std::to_string(100 + i)) + "}}");
    Script([&](const ScriptedHttpClient::Request& r) -> ResponseResult {
        if (r.uri.find("17890626976041463") != std::string::npos) return Ok(Tray(reels));
        std::string vars = VariablesOf(r.uri);
        std::string reelsMedia;
        // One reel per requested id, with two items of which only the first counts.
        for (std::size_t at = vars.find('[') + 1; at < vars.size() && vars[at] != ']';) {
            // An id ends at a comma or at the closing bracket. The loop steps over a comma but
            // stays on the bracket, which ends it. This relies on the ids being sent without
            // quotes.
            std::size_t end = vars.find_first_of(",]", at);
            std::string id = vars.substr(at, end - at);
            reelsMedia += (reelsMedia.empty() ? "" : ",") +
                          (R"({"items":[{"id":"s)" + id + R"("},{"id":"second"}]})");
            at = vars[end] == ',' ? end + 1 : end;
        }
        return Ok(R"({"data":{"reels_media":[)" + reelsMedia + "]}}");
    });

    StoryList shown;
    std::vector<std::vector<std::string>> pages;
    for (int index = 0; index < 4; ++index) {
        shown.push_back(StoryItem{});  // what the screen held before is emptied
        EXPECT_EQ(host::SyncWait(client->GetOtherUserStories(index, shown)), 14);
        std::vector<std::string> ids;
        for (auto& s : shown) ids.push_back(s.Id.value_or("?"));
        pages.push_back(ids);
    }
    EXPECT_EQ(pages[0], (std::vector<std::string>{"s101", "s102", "s103", "s104", "s105", "s106"}));
    EXPECT_EQ(pages[1], (std::vector<std::string>{"s107", "s108", "s109", "s110", "s111", "s112"}));
    EXPECT_EQ(pages[2], (std::vector<std::string>{"s113", "s114"}));
    EXPECT_TRUE(pages[3].empty());
    EXPECT_EQ(RequestsTo("17890626976041463").size(), 1u);
    auto reelRequests = RequestsTo("17873473675158481");
    ASSERT_EQ(reelRequests.size(), 3u);
    EXPECT_EQ(VariablesOf(reelRequests[2].uri), R"({"precomposed_overlay":false,"reel_ids":[113,114]})");
    EXPECT_EQ(client->ReelIds().size(), 14u);
}

// User 42 is accepted and 43 gets a 403, which both calls turn into an InstagramException. The
// requests are therefore follow 42, unfollow 42, follow 43 and unfollow 43, in that order.
TEST_F(InstagramTest, FollowSendsTwelveHeadersAndUnfollowOnlyCookies) {
    Script([](const ScriptedHttpClient::Request& r) -> ResponseResult {
        return r.uri.find("/42/") != std::string::npos ? Ok("{}") : ResponseResult{403, "no"};
    });
    host::SyncWait(client->FollowUser("42"));
    host::SyncWait(client->UnfollowUser("42"));
    EXPECT_THROW(host::SyncWait(client->FollowUser("43")), InstagramException);
    EXPECT_THROW(host::SyncWait(client->UnfollowUser("43")), InstagramException);

    auto requests = http->Requests();
    ASSERT_EQ(requests.size(), 4u);
    ServiceConfig config = ServiceConfig::Defaults();
    HttpHeaders expected{{"referer", config.profileReferer},
                         {"X-CSRFToken", ""},
                         {"user-agent", client->UserAgent},
                         {"accept", "*/*"},
                         {"accept-encoding", "gzip, deflate, br"},
                         {"accept-language", "es-ES,es;q=0.9,ca;q=0.8,en;q=0.7"},
                         {"origin", "https://www.instagram.com"},
                         {"sec-fetch-mode", "cors"},
                         {"sec-fetch-site", "same-origin"},
                         {"x-ig-app-id", config.appId},
                         {"x-instagram-ajax", config.buildId},
                         {"x-request-with", "XMLHttpRequest"}};
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].uri, "https://www.instagram.com/web/friendships/42/follow/");
    EXPECT_EQ(requests[0].body, "");
    EXPECT_EQ(requests[0].headers, expected);
    // The extra headers stay on the client, even after the later unfollow and the two failures.
    EXPECT_EQ(client->Headers(), expected);
    // The double records the unfollow call under a method name of its own, which tells it apart
    // from a plain POST.
    EXPECT_EQ(requests[1].method, "POSTCOOKIES");
    EXPECT_EQ(requests[1].uri, "https://www.instagram.com/web/friendships/42/unfollow/");
}

// The feed is read first, then the story viewers. An account goes to one of the two viewer lists
// depending on whether it is among the followers, and only the first time it is seen: 1 and 2 come
// from the feed and 3 from the stories, while 9 and then 8 are no followers.
TEST_F(InstagramTest, ActivityRoutesEachAccountOnceByFollowerStatus) {
    auto feedEntry = [](int id, int type) {
        return R"({"node":{"type":)" + std::to_string(type) + R"(,"user":{"id":")" + std::to_string(id) + R"("}}})";
    };
    std::string body = R"({"graphql":{"user":{"activity_feed":{"edge_web_activity_feed":{"edges":[)" +
                       feedEntry(1, 1) + "," + feedEntry(9, 3) + "," + feedEntry(1, 2) + "," + feedEntry(9, 3) + "," +
                       feedEntry(2, 3) + "]}}}}}";
    Script([&](const ScriptedHttpClient::Request&) { return Ok(body); });

    auto follower = [](int id) {
        auto f = std::make_shared<Follower>();
        f->Id = id;
        return f;
    };
    FollowerList followers{follower(1), follower(2), follower(3)};
    StoryList stories(2);
    stories[0].StoryViewers = FollowerList{follower(3), follower(8), follower(1)};
    stories[1].StoryViewers = FollowerList{follower(8), follower(2)};

    ProfileViewersResult result;
    host::SyncWait(client->GetProfileViewers(followers, stories, result));
    EXPECT_EQ(IdsOf(result.profileViewers), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(IdsOf(result.nonFollowerViewers), (std::vector<std::int64_t>{9, 8}));
    // Each entry of type 3 is added here without a check for duplicates, so 9 appears twice; 2 is
    // listed although it is also a known follower.
    EXPECT_EQ(IdsOf(result.newFollowers), (std::vector<std::int64_t>{9, 9, 2}));

    // Without stories the lists come from the feed alone; a broken entry keeps what was sorted before it.
    std::string broken = R"({"graphql":{"user":{"activity_feed":{"edge_web_activity_feed":{"edges":[)" +
                         feedEntry(5, 3) + R"(,{"node":{"user":{"id":"6"}}}]}}}}})";
    Script([&](const ScriptedHttpClient::Request&) { return Ok(broken); });
    // The second entry has no type and makes the call throw. As the results go into the caller's
    // object while the feed is read, account 5 is still there afterwards. The old contents are
    // gone, or profileViewers would still hold 1, 2 and 3.
    EXPECT_ANY_THROW(host::SyncWait(client->GetProfileViewers(followers, {}, result)));
    EXPECT_EQ(IdsOf(result.newFollowers), std::vector<std::int64_t>{5});
    EXPECT_EQ(IdsOf(result.nonFollowerViewers), std::vector<std::int64_t>{5});
    EXPECT_TRUE(result.profileViewers.empty());
}

TEST_F(InstagramTest, SearchReadsUsersInOrder) {
    Script([](const ScriptedHttpClient::Request& r) -> ResponseResult {
        if (r.uri.find("query=nobody") != std::string::npos) return Ok(R"({"users":[],"places":[]})");
        if (r.uri.find("query=bad") != std::string::npos) return Ok(R"({"places":[]})");
        // Sent with status 404 on purpose: the search reads the body whatever the status. The
        // second user has no position, and the order is that of the reply, not of the ids.
        return {404, R"({"users":[{"position":0,"user":{"id":"3","username":"c"}},{"user":{"id":"1"}}]})"};
    });
    EXPECT_EQ(IdsOf(host::SyncWait(client->SearchUser("ana b"))), (std::vector<std::int64_t>{3, 1}));
    EXPECT_NE(http->Requests()[0].uri.find("query=ana+b&include_reel=false"), std::string::npos);
    EXPECT_TRUE(host::SyncWait(client->SearchUser("nobody")).empty());
    // An empty `users` array is a valid result, but a reply without the array is an error.
    EXPECT_THROW(host::SyncWait(client->SearchUser("bad")), json::JsonException);
}

}  // namespace
}  // namespace orbilan
