/*
 * Runs the Instagram client through DefaultHttpClient against an httplib server in the same
 * process, checking sign-in, follower paging, retries, parallel use and what reaches the log. The
 * fixture starts the server first and points the client at its origin. The paging handler demands
 * the session cookie, so a test has to sign in before it can list followers. Retry pauses go to a
 * virtual clock, where the tests read them back.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "host/async/Start.h"
#include "service/DefaultHttpClient.h"
#include "service/Instagram.h"

namespace orbilan {
namespace {

constexpr const char* TOKEN = "TOKENCANARY42";
constexpr const char* SESSION = "SESSIONCANARY77";
// The "&", "=", space and two-byte UTF-8 letter would reach the server changed if the client did
// not escape its form fields.
constexpr const char* PASSWORD = "pw&canary=1 \xc3\xb1";
// With pages of 50 this makes five pages, starting at 0, 50, 100, 150 and 200; the last holds 30.
constexpr int FOLLOWER_COUNT = 230;
constexpr int PAGE_SIZE = 50;

// A small peer on 127.0.0.1 that speaks the service's sign-in and follower paging over real HTTP: the token and its
// cookie on the home page, a login that checks both and sets the session cookie, and pages refused without it.
class LocalService {
public:
    LocalService() {
        server_.Get("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", std::string("csrftoken=") + TOKEN + "; Path=/");
            res.set_content(std::string("<script>window._sharedData = {\"config\":{\"csrf_token\":\"") + TOKEN +
                                "\"}};</script>",
                            "text/html");
        });
        server_.Post("/accounts/login/ajax/", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // Handlers run on server threads while the test reads the password from its own,
                // hence the lock. The inner block releases it before the answer is built.
                std::lock_guard lock(mutex_);
                receivedPassword_ = req.get_param_value("password");
                receivedUser_ = req.get_param_value("username");
            }
            // The token must come back twice, as a header and inside the cookie, so reading it
            // from the page without keeping the cookie is not enough.
            bool tokenOk = req.get_header_value("X-CSRFToken") == TOKEN &&
                           req.get_header_value("Cookie").find(std::string("csrftoken=") + TOKEN) != std::string::npos;
            if (!tokenOk) {
                res.status = 403;
                res.set_content("CSRF failed", "text/plain");
                return;
            }
            res.set_header("Set-Cookie", std::string("sessionid=") + SESSION + "; Path=/; HttpOnly");
            res.set_content(R"({"authenticated":true,"user":true,"userId":"4242","status":"ok"})", "application/json");
        });
        server_.Get("/graphql/query/", [this](const httplib::Request& req, httplib::Response& res) {
            if (req.get_header_value("Cookie").find(std::string("sessionid=") + SESSION) == std::string::npos) {
                res.status = 403;
                res.set_content("login required", "text/plain");
                return;
            }
            // The hash picks the answer: the first value gets the account's name, the second goes
            // on to a follower page, and others get 404.
            std::string hash = req.get_param_value("query_hash");
            if (hash == "be74df6f00b60e676929508979bee98c") {
                res.set_content(R"({"data":{"user":{"id":"4242","username":"me_on_server"}}})", "application/json");
                return;
            }
            if (hash != "c76146de99bb02f6415203be841dd25a") {
                res.status = 404;
                return;
            }
            std::string variables = req.get_param_value("variables");
            // Nine is the length of the searched text, so at points to the cursor's first
            // character and the cut ends at the next quote. This relies on JSON without a space
            // after the colon.
            std::size_t at = variables.find("\"after\":\"") + 9;
            std::string after = variables.substr(at, variables.find('"', at) - at);
            // A cursor is the index of the page's first follower; an empty one means the start.
            int start = after.empty() ? 0 : std::stoi(after);
            // The start is tested first, so other pages don't use up failures. fetch_sub returns
            // the old value: with 1 set, the first request for index 100 fails and the next sees 0
            // and succeeds.
            if (start == 2 * PAGE_SIZE && failuresLeft_.fetch_sub(1) > 0) {
                res.status = 500;
                res.set_content("try later", "text/plain");
                return;
            }
            res.set_content(Page(start), "application/json");
        });
        // Binding before the thread starts makes the port known to Origin(), and the wait below
        // keeps a test from sending requests before the server runs.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~LocalService() {
        // Stopping makes listen_after_bind return; without it the join would wait forever.
        server_.stop();
        thread_.join();
    }

    std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void FailThirdPageTimes(int n) { failuresLeft_ = n; }
    std::string ReceivedPassword() {
        std::lock_guard lock(mutex_);
        return receivedPassword_;
    }

private:
    // Page(0) ends with cursor "50"; Page(200) stops at 230, reports no next page and gives a null
    // cursor.
    static std::string Page(int start) {
        int end = std::min(start + PAGE_SIZE, FOLLOWER_COUNT);
        std::string body = R"({"data":{"user":{"edge_followed_by":{"count":)" + std::to_string(FOLLOWER_COUNT) + R"(,"edges":[)";
        for (int i = start; i < end; ++i) {
            body += (i > start ? "," : "") + (R"({"node":{"id":")" + std::to_string(1000 + i) + R"(","username":"f)" +
                                              std::to_string(i) + R"(","full_name":"F )" + std::to_string(i) +
                                              R"(","is_private":false,"followed_by_viewer":true}})");
        }
        bool more = end < FOLLOWER_COUNT;
        return body + R"(],"page_info":{"has_next_page":)" + (more ? "true" : "false") + R"(,"end_cursor":)" +
               (more ? "\"" + std::to_string(end) + "\"" : "null") + "}}}}}";
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // Atomic because the test thread sets it while server threads count it down.
    std::atomic<int> failuresLeft_ = 0;
    std::mutex mutex_;
    std::string receivedPassword_;
    std::string receivedUser_;
};

class InstagramHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        log.AddSink(sink);
        client = std::make_unique<Instagram>(std::make_shared<DefaultHttpClient>(), log, clock,
                                             ServiceConfig::Defaults().WithOrigin(service.Origin()), "me", PASSWORD);
    }

    // Members are destroyed in reverse order, so the client goes first, while the server, log and
    // clock it was built with still exist.
    LocalService service;
    host::Log log;
    std::shared_ptr<host::CaptureSink> sink = std::make_shared<host::CaptureSink>();
    host::VirtualClock clock;
    std::unique_ptr<Instagram> client;
};

TEST_F(InstagramHttpTest, SignInAndPagingOverRealHttpKeepSecretsOutOfTheLog) {
    host::SyncWait(client->Login());
    ASSERT_TRUE(client->IsLoggedIn);
    EXPECT_EQ(client->userId, 4242);
    EXPECT_EQ(client->username, "me_on_server");
    EXPECT_EQ(service.ReceivedPassword(), PASSWORD);

    service.FailThirdPageTimes(1);
    FollowerList followers = host::SyncWait(client->GetMyFollowers());
    ASSERT_EQ(followers.size(), static_cast<std::size_t>(FOLLOWER_COUNT));
    // Ids in unbroken order show that the retried page was neither skipped nor added twice.
    for (int i = 0; i < FOLLOWER_COUNT; ++i) ASSERT_EQ(followers[i]->Id, 1000 + i);
    EXPECT_EQ(clock.Delays(), std::vector<double>{4.0});

    std::string everything = sink->AllText();
    // The search is case-sensitive: "canary" matches only the password, so the token and session,
    // written in capitals, are looked for separately.
    EXPECT_EQ(everything.find("canary"), std::string::npos);
    EXPECT_EQ(everything.find(TOKEN), std::string::npos);
    EXPECT_EQ(everything.find(SESSION), std::string::npos);
}

TEST_F(InstagramHttpTest, ThirdFailureEndsThePagingOverRealHttp) {
    host::SyncWait(client->Login());
    // The third failure ends the listing even though the server would answer a fourth request. The
    // log names the next pause, so "delay 16" is written after the second failure.
    service.FailThirdPageTimes(3);
    EXPECT_THROW(host::SyncWait(client->GetMyFollowers()), std::exception);
    EXPECT_EQ(clock.Delays(), (std::vector<double>{4.0, 8.0, 16.0}));
    EXPECT_EQ(sink->Count("GetFollowings() delay 16"), 1u);
}

TEST_F(InstagramHttpTest, ConcurrentListingsShareOneClient) {
    host::SyncWait(client->Login());
    std::vector<std::thread> threads;
    std::vector<std::size_t> sizes(4);
    for (std::size_t t = 0; t < sizes.size(); ++t) {
        // Each thread writes only its own slot of a vector sized beforehand, so no lock is needed.
        // The index is captured by value because the loop changes it while threads are running.
        threads.emplace_back([&, t] { sizes[t] = host::SyncWait(client->GetFollowersByUserId(4242, 1000)).size(); });
    }
    for (auto& thread : threads) thread.join();
    for (std::size_t size : sizes) EXPECT_EQ(size, static_cast<std::size_t>(FOLLOWER_COUNT));
}

TEST_F(InstagramHttpTest, WithoutTheSessionEveryPageIsRefused) {
    // No sign-in: the peer refuses the pages, so the listing fails after its three paced retries.
    EXPECT_THROW(host::SyncWait(client->GetMyFollowers()), std::exception);
    // The status comes from the cookie check at the top of the query handler, which tells this
    // refusal from any other failure.
    EXPECT_TRUE(sink->Contains("Response code is 403."));
}

}  // namespace
}  // namespace orbilan
