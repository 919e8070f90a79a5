/*
 * Exercises DefaultHttpClient over real connections to a local server whose routes produce
 * statuses, cookies, redirects, stalls and broken bodies. The fixture registers the routes, starts
 * the server and provides the async context; a table of five operations lets a test put the same
 * URL through each of them. Other tests cover where a coroutine resumes, what Dispose does to
 * requests in flight, and how threads share one cookie jar. The last test runs without the
 * fixture, because it needs no AsyncContext to exist.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "TestServers.h"
#include "host/async/AsyncContext.h"
#include "host/async/Awaiters.h"
#include "host/async/Start.h"
#include "service/DefaultHttpClient.h"

namespace orbilan {
namespace {

using namespace std::chrono_literals;
using testing::LocalServer;

// Each operation run to completion, reduced to a common shape for tables of cases.
struct Outcome {
    int32_t code = -1;  // -1 where the operation returns no status
    // Holds picture bytes as well as text, so it may contain zero bytes.
    std::string body;
};
using Operation = std::function<Outcome(DefaultHttpClient&, const std::string&)>;

// The table is built once, on first use, and returned by reference. Each entry blocks in SyncWait
// until its operation ends, so errors reach the caller as ordinary exceptions and a loop can treat
// the five alike.
const std::vector<std::pair<const char*, Operation>>& AllOperations() {
    static const std::vector<std::pair<const char*, Operation>> operations = {
        {"GetStringAsync", [](DefaultHttpClient& c, const std::string& u) {
             return Outcome{-1, host::SyncWait(c.GetStringAsync(u))};
         }},
        {"GetAsync", [](DefaultHttpClient& c, const std::string& u) {
             auto r = host::SyncWait(c.GetAsync(u));
             return Outcome{r.Code, r.ResponseBody};
         }},
        {"GetAsyncImage", [](DefaultHttpClient& c, const std::string& u) {
             auto bytes = host::SyncWait(c.GetAsyncImage(u));
             // Building the string from a range keeps zero bytes, which a conversion from a C
             // string would cut off.
             return Outcome{-1, std::string(bytes.begin(), bytes.end())};
         }},
        {"PostAsync", [](DefaultHttpClient& c, const std::string& u) {
             auto r = host::SyncWait(c.PostAsync(u, "a=1", HttpHeaders{{"X-A", "1"}}));
             return Outcome{r.Code, r.ResponseBody};
         }},
        {"PostAsyncCookies", [](DefaultHttpClient& c, const std::string& u) {
             // Covers the form of the call with neither a body nor headers.
             auto r = host::SyncWait(c.PostAsyncCookies(u, std::nullopt, std::nullopt));
             return Outcome{r.Code, r.ResponseBody};
         }},
    };
    return operations;
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = server.server;
        auto status = [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            // A 204 answer has no body by definition of HTTP, so none is set.
            if (res.status != 204) res.set_content("page " + std::string(req.matches[1]), "text/html");
        };
        s.Get(R"(/status/(\d+))", status);
        s.Post(R"(/status/(\d+))", status);
        s.Get("/binary", [](const httplib::Request&, httplib::Response& res) {
            // The error status is deliberate: the picture test wants the bytes regardless of it.
            // The explicit length 7 is needed because the literal contains a zero byte, at which
            // the string would otherwise end after four.
            res.status = 404;
            res.set_content(std::string("\x89PNG\0\x01\xff", 7), "image/png");
        });
        s.Get("/set", [](const httplib::Request&, httplib::Response& res) {
            // Three cookies for the jar to tell apart: one limited to /a, one for the whole host,
            // and one for a domain this server doesn't belong to. The header container is a
            // multimap, so emplace keeps all three lines.
            res.headers.emplace("Set-Cookie", "scoped=1; Path=/a");
            res.headers.emplace("Set-Cookie", "root=r; Path=/");
            res.headers.emplace("Set-Cookie", "foreign=f; Domain=example.com; Path=/");
            res.set_content("set", "text/plain");
        });
        auto cookies = [](const httplib::Request& req, httplib::Response& res) {
            // Echoes the Cookie header, so a test reads from the body what the jar sent; with no
            // cookies the body is empty.
            res.set_content(req.get_header_value("Cookie"), "text/plain");
        };
        s.Get("/a/cookies", cookies);
        s.Get("/b/cookies", cookies);
        s.Get("/ab/cookies", cookies);
        s.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
            res.headers.emplace("Set-Cookie", "hop=1; Path=/");
            res.set_redirect("/final", 302);
        });
        s.Post("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/final", 302); });
        // Registered for GET only, so a client that repeated its POST after the redirect would not
        // receive this page.
        s.Get("/final", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("final " + req.get_header_value("Cookie"), "text/plain");
        });
        s.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
            // Holds the request open; WaitUntilHanging lets a test wait for this point before it
            // acts.
            server.Hang();
            res.set_content("late", "text/plain");
        });
        s.Post("/hang", [this](const httplib::Request&, httplib::Response& res) {
            server.Hang();
            res.set_content("late", "text/plain");
        });
        auto truncated = [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(100, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
                sink.write("only ten..", 10);
                return false;  // drops the connection 90 bytes short
            });
        };
        s.Get("/truncated", truncated);
        s.Post("/truncated", truncated);
        auto big = [](const httplib::Request&, httplib::Response& res) {
            // Five times the 1000-byte limit that the transport failure test sets.
            res.set_content(std::string(5000, 'x'), "text/plain");
        };
        s.Get("/big", big);
        s.Post("/big", big);
        s.Get(R"(/echo/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // The id goes out both as body and as cookie, so concurrent callers can recognize
            // their own answer while they overwrite one shared cookie.
            res.headers.emplace("Set-Cookie", "last=" + std::string(req.matches[1]) + "; Path=/");
            res.set_content(std::string(req.matches[1]), "text/plain");
        });
        // Started last, so that no request can arrive while routes are still being added.
        server.Start();
    }

    // Members are destroyed in reverse order, so the context outlives the server declared after
    // it.
    host::AsyncContext context{2};
    LocalServer server;
};

TEST_F(HttpClientTest, StatusCodesAreReturnedOrFailAsEachOperationSays) {
    DefaultHttpClient client;
    // 200 and 299 are the ends of the success range, and 204 adds the case of an empty body.
    for (int code : {200, 204, 299, 404, 500}) {
        const std::string url = server.Url("/status/" + std::to_string(code));
        const std::string page = code == 204 ? "" : "page " + std::to_string(code);
        const bool success = code >= 200 && code <= 299;
        for (const auto& [name, run] : AllOperations()) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(code));
            // GetStringAsync returns nothing but the body, so it has no way to report a status and
            // must throw outside 200 to 299. The exception carries the code. The other operations
            // hand back the error page.
            if (std::string(name) == "GetStringAsync" && !success) {
                try {
                    run(client, url);
                    ADD_FAILURE() << "no error";
                } catch (const HttpRequestException& e) {
                    EXPECT_EQ(e.StatusCode(), code);
                }
                continue;
            }
            Outcome outcome = run(client, url);
            EXPECT_EQ(outcome.body, page);
            // GetStringAsync and GetAsyncImage leave the code at -1, so for them only the body is
            // compared.
            if (outcome.code != -1) {
                EXPECT_EQ(outcome.code, code);
            }
        }
    }
}

TEST_F(HttpClientTest, PictureBytesComeBackIntactEvenFromAnErrorPage) {
    DefaultHttpClient client;
    auto bytes = host::SyncWait(client.GetAsyncImage(server.Url("/binary")));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x89, 'P', 'N', 'G', 0x00, 0x01, 0xff}));
}

TEST_F(HttpClientTest, CookiesAreSentOnlyWhereTheirPathAndDomainMatch) {
    DefaultHttpClient client;
    host::SyncWait(client.GetAsync(server.Url("/set")));

    EXPECT_EQ(host::SyncWait(client.GetStringAsync(server.Url("/b/cookies"))), "root=r");
    EXPECT_EQ(host::SyncWait(client.GetStringAsync(server.Url("/ab/cookies"))), "root=r");  // /a is no prefix of /ab
    // Two cookies match here and their order isn't prescribed, hence the searches instead of a
    // comparison with the whole header.
    std::string inA = host::SyncWait(client.GetStringAsync(server.Url("/a/cookies")));
    EXPECT_NE(inA.find("scoped=1"), std::string::npos) << inA;
    EXPECT_NE(inA.find("root=r"), std::string::npos) << inA;
    EXPECT_EQ(inA.find("foreign"), std::string::npos) << inA;

    // Same server under another host name: the cookies were set for 127.0.0.1 only.
    const std::string otherHost = "http://localhost:" + std::to_string(server.Port());
    EXPECT_EQ(host::SyncWait(client.GetStringAsync(otherHost + "/a/cookies")), "");

    // A second client has a jar of its own.
    DefaultHttpClient other;
    EXPECT_EQ(host::SyncWait(other.GetStringAsync(server.Url("/a/cookies"))), "");
}

TEST_F(HttpClientTest, GetCookieByNameFindsOnlyCookiesThatMatchTheUri) {
    DefaultHttpClient client;
    // The jar starts empty, so the values found later must come from the /set answer.
    EXPECT_EQ(client.GetCookieByName(server.Url("/"), "root"), std::nullopt);
    host::SyncWait(client.GetAsync(server.Url("/set")));

    // The rows fix the matching rules: the path /a covers /a itself and /a/x but not /ab, a query
    // string is ignored, names are case-sensitive, and a string that isn't a URL yields nullopt
    // instead of an exception.
    struct Case {
        std::string uri;
        const char* name;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {server.Url("/"), "root", "r"},
        {server.Url("/a/x?q=1"), "scoped", "1"},
        {server.Url("/a"), "scoped", "1"},
        {server.Url("/b"), "scoped", std::nullopt},
        {server.Url("/ab"), "scoped", std::nullopt},
        {server.Url("/"), "ROOT", std::nullopt},
        {server.Url("/"), "foreign", std::nullopt},
        {"http://localhost:" + std::to_string(server.Port()) + "/", "root", std::nullopt},
        {"not a url", "root", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(client.GetCookieByName(c.uri, c.name), c.value) << c.uri << " " << c.name;
}

TEST_F(HttpClientTest, RedirectsAreFollowedWithTheCookiesTheySet) {
    DefaultHttpClient client;
    auto result = host::SyncWait(client.GetAsync(server.Url("/redirect")));
    EXPECT_EQ(result.Code, 200);
    // The cookie arrives with the 302 answer itself and must already be sent on the very next hop.
    EXPECT_EQ(result.ResponseBody, "final hop=1");
    // A POST answered with 302 goes on as a GET, so the form is not sent again.
    auto post = host::SyncWait(client.PostAsync(server.Url("/redirect"), "pass=secret", std::nullopt));
    EXPECT_EQ(post.Code, 200);
    // The POST route sets no cookie; hop=1 is still in the jar from the GET above.
    EXPECT_EQ(post.ResponseBody, "final hop=1");
}

TEST_F(HttpClientTest, APeerThatNeverAnswersFailsEveryOperationAfterTheTimeout) {
    HttpClientOptions options;
    // Kept short because each of the five operations waits it out in turn, about 1.5 seconds in
    // total.
    options.requestTimeout = 300ms;
    DefaultHttpClient client(options);
    for (const auto& [name, run] : AllOperations()) {
        SCOPED_TRACE(name);
        try {
            run(client, server.Url("/hang"));
            ADD_FAILURE() << "no error";
        } catch (const HttpRequestException& e) {
            // No answer arrived, so there is no status to report; the message has to name the URL
            // instead.
            EXPECT_EQ(e.StatusCode(), std::nullopt);
            EXPECT_NE(std::string(e.what()).find("/hang"), std::string::npos) << e.what();
        }
    }
}

TEST(HttpClientOptionsTest, ATimeoutThatWouldMeanNoneIsRefused) {
    // Each pair has one bad value, zero or negative, next to a valid one, so both settings are
    // shown to be checked separately. The refusal comes from the constructor, before any request.
    for (auto [connect, request] : {std::pair{0ms, 1000ms}, std::pair{1000ms, 0ms}, std::pair{-5ms, 1000ms}}) {
        HttpClientOptions options;
        options.connectTimeout = connect;
        options.requestTimeout = request;
        EXPECT_THROW(DefaultHttpClient{options}, std::invalid_argument);
    }
}

TEST_F(HttpClientTest, TransportFailuresAreErrorsForEveryOperation) {
    HttpClientOptions options;
    options.maxBodyBytes = 1000;
    DefaultHttpClient client(options);

    // Starting and then stopping a server gives an address that was valid a moment ago but where
    // nothing listens any more, so the connection is refused. The URL is taken while the server
    // still runs.
    LocalServer closed;
    closed.Start();
    const std::string refused = closed.Url("/status/200");
    closed.Stop();

    // Picture addresses come from the service's answers: only http and https may be fetched.
    const std::string localFile = "file:///etc/hostname";
    for (const std::string& url : {refused, server.Url("/truncated"), server.Url("/big"), localFile}) {
        for (const auto& [name, run] : AllOperations()) {
            SCOPED_TRACE(std::string(name) + " " + url);
            EXPECT_THROW(run(client, url), HttpRequestException);
        }
    }
}

TEST_F(HttpClientTest, AwaiterResumesOnTheExecutorItAwaitedFrom) {
    DefaultHttpClient client;
    const auto mainThread = std::this_thread::get_id();
    // The coroutine reaches its captures through the lambda object, so the lambda is a named
    // variable that outlives the task. The thread is compared directly after the co_await, which
    // shows where the continuation runs.
    auto fromMain = [&]() -> host::Task<bool> {
        co_await client.GetAsync(server.Url("/status/200"));
        co_return std::this_thread::get_id() == mainThread;
    };
    EXPECT_TRUE(host::SyncWait(fromMain()));

    auto fromPool = [&]() -> host::Task<bool> {
        // Moves to the pool first, so that the request is awaited from a pool thread and must
        // resume on one.
        co_await host::SwitchToThreadPool();
        co_await client.GetAsync(server.Url("/status/200"));
        co_return context.Pool().RunsOnCurrentThread();
    };
    EXPECT_TRUE(host::SyncWait(fromPool()));

    // A coroutine started on the main thread continues there only when the frame loop drains the queue.
    std::atomic<bool> done{false};
    std::thread::id resumedOn;
    auto started = [&]() -> host::Task<void> {
        co_await client.GetAsync(server.Url("/status/200"));
        // Written before done is stored and read only after done is seen true; that order makes
        // the plain variable visible to the reader.
        resumedOn = std::this_thread::get_id();
        done.store(true);
    };
    host::Start(started(), {});
    // Plays the part of the frame loop. When nothing was queued it waits at most 5 ms and then
    // looks at done again.
    while (!done.load()) {
        if (context.DrainMainQueue() == 0) context.MainQueue().WaitForWork(5ms);
    }
    EXPECT_EQ(resumedOn, mainThread);
}

TEST_F(HttpClientTest, DisposeFailsRequestsInFlightAndLaterOnes) {
    auto client = std::make_unique<DefaultHttpClient>();
    std::atomic<bool> failed{false};
    host::Start(client->GetAsync(server.Url("/hang")), [&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const HttpRequestException&) {
            failed.store(true);
        }
    });
    // Without this wait Dispose could run before the request reached the server, and the in-flight
    // case would go untested.
    server.WaitUntilHanging();
    client->Dispose();
    // Nothing waits or drains a queue in between, so Dispose must have delivered the failure by
    // the time it returns.
    EXPECT_TRUE(failed.load());
    // The route would answer 200, so the error can only come from the client having been disposed.
    EXPECT_THROW(host::SyncWait(client->GetAsync(server.Url("/status/200"))), HttpRequestException);
    // Destroying the client after an explicit Dispose must work as well.
    client.reset();
}

TEST_F(HttpClientTest, DisposeWhileSeveralThreadsWaitFailsThemAll) {
    auto client = std::make_unique<DefaultHttpClient>();
    constexpr int WAITERS = 4;
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < WAITERS; ++i) {
        // The threads use the client by reference, so it stays alive until they are joined;
        // Dispose alone has to wake them.
        threads.emplace_back([&] {
            try {
                host::SyncWait(client->GetAsync(server.Url("/hang")));
            } catch (const HttpRequestException&) {
                ++failed;
            }
        });
    }
    // Waits for all four requests, so that none of them starts after Dispose and fails for the
    // other reason.
    server.WaitUntilHanging(WAITERS);
    client->Dispose();
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failed.load(), WAITERS);
}

TEST_F(HttpClientTest, ConcurrentRequestsFromSeveralThreadsShareOneJar) {
    DefaultHttpClient client;
    constexpr int THREADS = 6;
    constexpr int REQUESTS = 15;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < REQUESTS; ++i) {
                // Ids never collide: thread 5 uses 500 to 514 and the main thread 9000 to 9014. An
                // answer delivered to the wrong caller therefore shows up as a mismatch.
                const std::string id = std::to_string(t * 100 + i);
                if (host::SyncWait(client.GetStringAsync(server.Url("/echo/" + id))) != id) ++wrong;
                // Any thread may have set the cookie last, so only its presence can be checked.
                // This thread's own finished request guarantees there is one.
                if (!client.GetCookieByName(server.Url("/"), "last")) ++wrong;
            }
        });
    }
    // The main thread takes part too, through the frame queue.
    for (int i = 0; i < REQUESTS; ++i) {
        auto r = host::SyncWait(client.GetAsync(server.Url("/echo/" + std::to_string(9000 + i))));
        if (r.ResponseBody != std::to_string(9000 + i)) ++wrong;
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    auto last = client.GetCookieByName(server.Url("/"), "last");
    ASSERT_TRUE(last.has_value());
    EXPECT_FALSE(last->empty());
}

// With no AsyncContext anywhere, completions run on the network thread; a caller may even drop the client there.
TEST(HttpClientWithoutContextTest, TheClientMayBeDestroyedFromItsOwnCompletion) {
    LocalServer server;
    server.server.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server.Start();
    auto client = std::make_unique<DefaultHttpClient>();
    auto fetchAndDrop = [&]() -> host::Task<std::string> {
        // The result is a local of the coroutine, so its body is still available after the client
        // is gone.
        ResponseResult result = co_await client->GetAsync(server.Url("/ok"));
        client.reset();
        co_return result.ResponseBody;
    };
    EXPECT_EQ(host::SyncWait(fetchAndDrop()), "ok");
    // Confirms that the reset inside the coroutine really ran.
    EXPECT_EQ(client, nullptr);
}

}  // namespace
}  // namespace orbilan
