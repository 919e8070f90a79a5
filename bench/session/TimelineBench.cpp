// The account timeline at the sizes of a large account. Each measures a ratio within one run:
//   append_bytes_ratio: the bytes a run with 50 changes writes to every timeline file, over the bytes of its 50
//                       events, at 100,000 followers (goal: at most 2);
//   open_ratio:         opening one account's history among 1,000,000 events, over opening it among 1,000
//                       (goal: at most 2).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <vector>

#include "BenchAccounts.h"
#include "ProcessFolder.h"
#include "session/timeline/AccountTimeline.h"

namespace orbilan::bench {
namespace {

constexpr int64_t OWNER = 17;
const auto START = std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000));

FollowerList Accounts(int64_t first, size_t count) {
    FollowerList list;
    list.reserve(count);
    for (size_t i = 0; i < count; ++i) list.push_back(BenchAccount(first + static_cast<int64_t>(i)));
    return list;
}

void Append(AccountTimeline& timeline, const FollowerList& followers, int run) {
    static const FollowerList none;
    timeline.AppendRun(TimelineRun{START + std::chrono::hours(24 * run), followers, none, none, none, none,
                                   RunCountsDD{.followers = static_cast<int64_t>(followers.size())}});
}

void BM_AppendFiftyChangesAtAHundredThousandFollowers(benchmark::State& state) {
    ProcessFolder folder("orbilan-timeline-append-");
    host::Log log;
    FollowerList followers = Accounts(0, 100'000);
    {
        AccountTimeline first(folder.Path(), OWNER, log);
        Append(first, followers, 0);
    }
    int run = 1;
    int64_t next = 1'000'000;
    uint64_t written = 0;
    uint64_t eventBytes = 0;
    for (auto _ : state) {
        // 25 leave from the front, 25 new ones join at the end.
        followers.erase(followers.begin(), followers.begin() + 25);
        const FollowerList joined = Accounts(next, 25);
        next += 25;
        followers.insert(followers.end(), joined.begin(), joined.end());
        AccountTimeline timeline(folder.Path(), OWNER, log);
        const auto before = std::filesystem::file_size(timeline.EventsPath());
        Append(timeline, followers, run++);
        eventBytes += std::filesystem::file_size(timeline.EventsPath()) - before;
        written += timeline.BytesWritten();
    }
    state.counters["append_bytes_ratio"] = static_cast<double>(written) / static_cast<double>(eventBytes);
    state.counters["event_bytes"] = static_cast<double>(eventBytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AppendFiftyChangesAtAHundredThousandFollowers)->Unit(benchmark::kMillisecond)->Iterations(20);

// A timeline of about `events` events: runs in which a block of accounts starts following and the block before
// leaves, so every account has two events.
std::vector<int64_t> BuildTimeline(const std::string& folder, size_t events, host::Log& log) {
    const size_t block = std::max<size_t>(events / 10, 50);
    std::vector<int64_t> ids;
    FollowerList followers;
    AccountTimeline timeline(folder, OWNER, log);
    Append(timeline, followers, 0);
    int run = 1;
    for (size_t made = 0; made < events;) {
        made += followers.empty() ? block : 2 * block;
        FollowerList joined = Accounts(static_cast<int64_t>(run) * 10'000'000, block);
        for (const FollowerPtr& account : joined) ids.push_back(account->Id);
        followers = std::move(joined);
        Append(timeline, followers, run++);
    }
    return ids;
}

// Opening one account's history with a timeline made now, as the other-user screen does, averaged over accounts
// picked at random.
double OpenSeconds(const std::string& folder, const std::vector<int64_t>& ids, int opens, host::Log& log) {
    std::mt19937_64 random(7);
    std::uniform_int_distribution<size_t> pick(0, ids.size() - 1);
    size_t found = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < opens; ++i) {
        AccountTimeline timeline(folder, OWNER, log);
        found += timeline.ReadEvents(ids[pick(random)]).size();
    }
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(found);
    return std::chrono::duration<double>(t1 - t0).count() / opens;
}

void BM_OpenOneAccountAmongAMillionEvents(benchmark::State& state) {
    ProcessFolder small("orbilan-timeline-small-");
    ProcessFolder large("orbilan-timeline-large-");
    host::Log log;
    const std::vector<int64_t> smallIds = BuildTimeline(small.Path(), 1'000, log);
    const std::vector<int64_t> largeIds = BuildTimeline(large.Path(), 1'000'000, log);
    double smallSeconds = 0;
    double largeSeconds = 0;
    for (auto _ : state) {
        smallSeconds += OpenSeconds(small.Path(), smallIds, 2000, log);
        largeSeconds += OpenSeconds(large.Path(), largeIds, 2000, log);
    }
    state.counters["open_ratio"] = largeSeconds / smallSeconds;
    state.counters["open_us_large"] = largeSeconds / static_cast<double>(state.iterations()) * 1e6;
    state.counters["events_large"] = static_cast<double>(AccountTimeline(large.Path(), OWNER, log).ReadAllEvents().size());
}
BENCHMARK(BM_OpenOneAccountAmongAMillionEvents)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace orbilan::bench
