// What the transport costs per request over a kept-alive loopback connection, against libcurl driven directly
// (one blocking easy handle reused), both talking to the same local server in the same run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/async/AsyncContext.h"
#include "host/async/Start.h"
#include "service/DefaultHttpClient.h"

namespace {

// A follower page's size of JSON.
const std::string PAGE_BODY = std::string("{\"data\":\"") + std::string(16 * 1024, 'x') + "\"}";

class BenchServer {
public:
    BenchServer() {
        server_.set_tcp_nodelay(true);
        server_.Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(PAGE_BODY, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~BenchServer() {
        server_.stop();
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/page"; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

size_t Append(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void BM_CurlEasyReused(benchmark::State& state) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* easy = curl_easy_init();
    std::string body;
    BenchServer server;
    curl_easy_setopt(easy, CURLOPT_URL, server.Url().c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    for (auto _ : state) {
        body.clear();
        if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("curl failed");
        benchmark::DoNotOptimize(body.data());
    }
    curl_easy_cleanup(easy);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PAGE_BODY.size()));
}
BENCHMARK(BM_CurlEasyReused)->UseRealTime();

// Runs the main-thread queue the way the frame loop does until `done` is set by a continuation.
void PumpUntil(host::AsyncContext& context, const int& done, int wanted) {
    while (done < wanted) {
        if (context.DrainMainQueue() == 0) context.MainQueue().WaitForWork(std::chrono::milliseconds(1));
    }
}

// One request at a time, awaited from the main thread as the app does.
void BM_DefaultHttpClientSequential(benchmark::State& state) {
    BenchServer server;  // its own, so no connection of an earlier run holds one of its threads
    host::AsyncContext context{2};
    orbilan::DefaultHttpClient client;
    const std::string url = server.Url();
    int done = 0;  // main thread only
    auto one = [&]() -> host::Task<void> {
        orbilan::ResponseResult result = co_await client.GetAsync(url);
        benchmark::DoNotOptimize(result.ResponseBody.data());
        ++done;
    };
    for (auto _ : state) {
        done = 0;
        host::Start(one(), [](std::exception_ptr) {});
        PumpUntil(context, done, 1);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PAGE_BODY.size()));
}
BENCHMARK(BM_DefaultHttpClientSequential)->UseRealTime();

// Several requests in flight on one client (picture downloads while a list is paged), started from the main
// thread and collected as their continuations come back to it.
void BM_DefaultHttpClientConcurrent(benchmark::State& state) {
    BenchServer server;  // its own, so no connection of an earlier run holds one of its threads
    host::AsyncContext context{2};
    orbilan::DefaultHttpClient client;
    const std::string url = server.Url();
    const auto inFlight = static_cast<int>(state.range(0));
    int done = 0;  // main thread only
    auto one = [&]() -> host::Task<void> {
        orbilan::ResponseResult result = co_await client.GetAsync(url);
        benchmark::DoNotOptimize(result.ResponseBody.data());
        ++done;
    };
    for (auto _ : state) {
        done = 0;
        for (int i = 0; i < inFlight; ++i) host::Start(one(), [](std::exception_ptr) {});
        PumpUntil(context, done, inFlight);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * inFlight));
}
BENCHMARK(BM_DefaultHttpClientConcurrent)->Arg(8)->UseRealTime();

}  // namespace
