// 20,000 followers in pages of 50 from the simulator: the client fetching and converting every page against the
// curl command-line tool fetching the same 400 page addresses over one connection. The simulator builds the same
// pages for both, so what differs is the client's cost per request. Goal: the client at most 1.0 times curl.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/async/Start.h"
#include "host/platform/Clock.h"
#include "host/platform/Log.h"
#include "service/DefaultHttpClient.h"
#include "service/Instagram.h"
#include "sim/Simulator.h"

namespace {

// These two constants repeat figures in the scenario text below and have to change together with
// it. They give 20000 / 50 = 400 pages.
constexpr int FOLLOWERS = 20'000;
constexpr int PAGE_SIZE = 50;

sim::Scenario PagingScenario() {
    sim::Scenario scenario = sim::Scenario::FromJson(R"({
      "seed": 5, "now": 1700000000, "pageSize": 50,
      "account": {"id": "1790000001", "username": "bench.me", "password": "bench-pw"},
      "followers": {"count": 20000}
    })");
    // A mismatch stops the run here, before the page and item rates could be computed from wrong
    // figures.
    if (scenario.pageSize != PAGE_SIZE || static_cast<int>(scenario.followers.size()) != FOLLOWERS) {
        throw std::logic_error("unexpected scenario");
    }
    return scenario;
}

// One simulator and one signed-in client for the whole run, and the page addresses the client asked for.
struct Session {
    // Members are destroyed in reverse order, so the client goes before the clock and log it was
    // given, and the simulator goes last.
    sim::Simulator simulator{PagingScenario()};
    host::Log log;
    host::VirtualClock clock;
    std::shared_ptr<orbilan::DefaultHttpClient> http;
    std::unique_ptr<orbilan::Instagram> client;
    std::string sessionCookie;
    std::string curlConfig;  // one "url" and "output" pair per page

    // Signs in, lists all followers once and turns the recorded page requests into a curl config
    // file. Each step depends on the one before, and a short result throws, so no benchmark runs
    // on a partial session.
    Session() {
        simulator.Start();
        http = std::make_shared<orbilan::DefaultHttpClient>();
        client = std::make_unique<orbilan::Instagram>(
            http, log, clock, orbilan::ServiceConfig::Defaults().WithOrigin(simulator.Origin()), "bench.me", "bench-pw");
        host::SyncWait(client->Login());
        if (!client->IsLoggedIn) throw std::runtime_error("sign-in failed");
        // Lets the curl tool send its requests under the session the client opened.
        sessionCookie = http->GetCookieByName(simulator.Origin() + "/", "sessionid").value_or("");

        // Drops the sign-in requests, so that the log read below comes from the listing alone.
        simulator.ClearRequests();
        if (host::SyncWait(client->GetMyFollowers()).size() != FOLLOWERS) throw std::runtime_error("short listing");
        const auto pages = simulator.Requests(sim::Endpoint::Followers);
        if (pages.size() != FOLLOWERS / PAGE_SIZE) throw std::runtime_error("unexpected page count");
        // The process id keeps runs going on at the same time from sharing one file.
        curlConfig = "/tmp/orbilan_paging_bench_" + std::to_string(::getpid()) + ".cfg";
        // The stream is closed when the constructor ends, so the file is complete before any curl
        // process reads it.
        std::ofstream config(curlConfig);
        for (const sim::RecordedRequest& page : pages) {
            config << "url = \"" << simulator.Origin() << page.target << "\"\noutput = \"/dev/null\"\n";
        }
        simulator.ClearRequests();
    }
    ~Session() { std::remove(curlConfig.c_str()); }

    // Built on the first call and shared by both benchmarks. Each calls it before its loop, so the
    // setup is not timed.
    static Session& Get() {
        static Session session;
        return session;
    }
};

void BM_ClientFollowerListing(benchmark::State& state) {
    Session& session = Session::Get();
    for (auto _ : state) {
        orbilan::FollowerList followers = host::SyncWait(session.client->GetMyFollowers());
        if (followers.size() != FOLLOWERS) state.SkipWithError("short listing");
        benchmark::DoNotOptimize(followers.data());
        // Freeing 20,000 records and clearing the request log are kept off the timer. Without the
        // clearing the log would grow by 400 entries per iteration.
        state.PauseTiming();
        followers.clear();
        session.simulator.ClearRequests();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * FOLLOWERS);
    // The rate flag divides by the elapsed time: 3 iterations count as 3 * 400 = 1200 pages.
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * FOLLOWERS / PAGE_SIZE,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClientFollowerListing)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_CurlToolSamePages(benchmark::State& state) {
    Session& session = Session::Get();
    const std::string cookie = "sessionid=" + session.sessionCookie;
    for (auto _ : state) {
        // Each iteration starts a new process, so curl's start-up and connection are part of the
        // time, spread over 400 pages.
        const pid_t child = ::fork();
        // The child gets past the exec call only if that fails. It then leaves through _exit,
        // which skips static destructors, so the config file the parent still needs is not
        // deleted.
        if (child == 0) {
            ::execlp("curl", "curl", "--silent", "--fail", "-b", cookie.c_str(), "-K", session.curlConfig.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // The exit code has meaning only after a normal exit, so that is tested first. A curl that
        // could not be started arrives here as 127.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("curl failed");
        state.PauseTiming();
        session.simulator.ClearRequests();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * FOLLOWERS);
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * FOLLOWERS / PAGE_SIZE,
                                                   benchmark::Counter::kIsRate);
}
// The transfers run in a child process, whose work this process's own CPU time would not show;
// hence wall-clock time.
BENCHMARK(BM_CurlToolSamePages)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
