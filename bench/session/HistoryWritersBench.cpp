// Each history save of a list screen's closing work, over a history of 100,000 entries, against the list store's
// own save of the resulting history into the same file (goal: at most 2 times). Both write a file that holds the
// history as it was before, as after the last sign-in: a save that finds its list already stored writes nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "BenchAccounts.h"
#include "ProcessFolder.h"
#include "host/platform/Clock.h"
#include "session/HistoryWriters.h"

namespace orbilan::bench {
namespace {

using namespace std::chrono_literals;

constexpr size_t STORED = 100'000;
constexpr size_t LISTED = 10;
constexpr size_t FOLLOWERS = 1'000;

FollowerDDList History(size_t count, int64_t firstId, std::chrono::system_clock::time_point newest) {
    FollowerDDList list;
    list.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        list.push_back(FollowerDD{BenchAccount(firstId + static_cast<int64_t>(i)), newest - std::chrono::seconds(i)});
    }
    return list;
}

FollowerList AccountsOf(const FollowerDDList& list, size_t count) {
    FollowerList accounts;
    for (size_t i = 0; i < count && i < list.size(); ++i) accounts.push_back(list[i].follower);
    return accounts;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

enum class Screen { NewFollowers, LostFollowers, BlockedYou };

void RunRounds(benchmark::State& state, Screen screen) {
    ProcessFolder folder("orbilan-writers-");
    host::Log log;
    host::VirtualClock clock;
    DiskData store(folder.Path(), 7, log);
    const HistoryWriters writers(store, clock);
    const auto before = clock.Now() - 24h;
    const FileName file = screen == Screen::NewFollowers    ? FileName::new_followers
                          : screen == Screen::LostFollowers ? FileName::lost_followers
                                                            : FileName::block_users;
    std::vector<double> writerMs;
    std::vector<double> storeMs;
    auto round = [&](bool keep) {
        FollowerDDList history = History(STORED, 0, before);
        FollowerDDList followers = History(FOLLOWERS + LISTED, 10 * STORED, before);
        FollowerList listed = screen == Screen::LostFollowers ? AccountsOf(followers, LISTED)
                                                              : AccountsOf(History(LISTED, 20 * STORED, before), LISTED);
        const FollowerDDList historyBefore = history;
        store.SaveList(historyBefore, file);
        store.SaveList(followers, FileName::followers);

        const auto t0 = std::chrono::steady_clock::now();
        switch (screen) {
            case Screen::NewFollowers: writers.SaveNewFollowers(listed, history, followers); break;
            case Screen::LostFollowers: writers.SaveLostFollowers(listed, history, followers); break;
            case Screen::BlockedYou: writers.SaveBlockedUsers(listed, history); break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        if (history.size() != STORED + LISTED) state.SkipWithError("the history was not saved");

        store.SaveList(historyBefore, file);
        const auto t2 = std::chrono::steady_clock::now();
        store.SaveList(history, file);
        const auto t3 = std::chrono::steady_clock::now();
        if (keep) {
            writerMs.push_back(Ms(t1 - t0));
            storeMs.push_back(Ms(t3 - t2));
        }
    };
    round(false);
    for (auto _ : state) round(true);
    state.counters["ms_writer_median"] = Median(writerMs);
    state.counters["ms_list_store_save_median"] = Median(storeMs);
    state.counters["ratio"] = Median(writerMs) / Median(storeMs);
}

void BM_SaveNewFollowers100000(benchmark::State& state) { RunRounds(state, Screen::NewFollowers); }
void BM_SaveLostFollowers100000(benchmark::State& state) { RunRounds(state, Screen::LostFollowers); }
void BM_SaveBlockedUsers100000(benchmark::State& state) { RunRounds(state, Screen::BlockedYou); }

BENCHMARK(BM_SaveNewFollowers100000)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_SaveLostFollowers100000)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_SaveBlockedUsers100000)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace
}  // namespace orbilan::bench
