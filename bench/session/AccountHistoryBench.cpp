// "Your history with NAME" is looked up on the main thread when a profile arrives. Measured at the size the
// app must stay fast at: 100,000 entries in each of the new, lost and blocked histories and 100,000 viewer
// entries in each story history (1,000 stories of 100 viewers), drawn from 20,000 accounts, the looked-up
// account among them a few times. Against a bare pass over the same records reading every account's id and
// nothing else, timed in the same run (ratio). The variant with 100,000 stories of 30 viewers each shows how
// the story scan grows, and what the profile screen does about it: it reads the story histories 200,000
// viewer entries a frame; the longest of those slices and the number of frames are reported.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "BenchAccounts.h"
#include "session/AccountHistory.h"

namespace orbilan::bench {
namespace {

constexpr int ACCOUNTS = 20'000;
constexpr int ENTRIES = 100'000;
constexpr int LOOKED_UP = 4242;
constexpr size_t SCREEN_SLICE = 200'000;

struct Stored {
    std::vector<std::shared_ptr<Follower>> accounts;
    FollowerDDList newFollowers, lostFollowers, blockedUsers;
    StoryItemDDList myStories, recentStories;

    Stored(int stories, int viewersPerStory) {
        for (int i = 0; i < ACCOUNTS; ++i) accounts.push_back(BenchAccount(i));
        uint64_t seed = 12345;
        auto next = [&] {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<int>((seed >> 33) % ACCOUNTS);
        };
        const auto start = std::chrono::system_clock::from_time_t(1'700'000'000);
        for (FollowerDDList* list : {&newFollowers, &lostFollowers, &blockedUsers}) {
            for (int i = 0; i < ENTRIES; ++i)
                list->push_back({accounts[next()], start + std::chrono::minutes(i)});
        }
        for (StoryItemDDList* list : {&myStories, &recentStories}) {
            for (int s = 0; s < stories; ++s) {
                auto story = std::make_shared<StoryItemDD>();
                story->Id = std::to_string(list == &myStories ? s : s + stories / 2);
                story->TakenAtTimestamp = 1'700'000'000 + s * 3600;
                for (int v = 0; v < viewersPerStory; ++v) story->StoryViewers.push_back(accounts[next()]);
                list->push_back(std::move(story));
            }
        }
    }
    StoredHistories Histories() const {
        return {newFollowers, lostFollowers, blockedUsers, {&myStories, &recentStories}};
    }
    int64_t Id() const { return accounts[LOOKED_UP]->Id; }
};

// Every id the lookup has to look at, read once.
int64_t BarePass(const Stored& stored, int64_t id) {
    int64_t found = 0;
    for (const FollowerDDList* list : {&stored.newFollowers, &stored.lostFollowers, &stored.blockedUsers}) {
        for (const FollowerDD& entry : *list) found += entry.follower->Id == id;
    }
    for (const StoryItemDDList* list : {&stored.myStories, &stored.recentStories}) {
        for (const auto& story : *list) {
            for (const auto& viewer : story->StoryViewers) found += viewer->Id == id;
        }
    }
    return found;
}

void Lookup(benchmark::State& state, int stories, int viewersPerStory) {
    const Stored stored(stories, viewersPerStory);
    const StoredHistories histories = stored.Histories();
    double lookupSeconds = 0, bareSeconds = 0;
    AccountHistory history;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        history = HistoryWith(stored.Id(), histories);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(history);
        state.PauseTiming();
        const auto b0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(BarePass(stored, stored.Id()));
        const auto b1 = std::chrono::steady_clock::now();
        state.ResumeTiming();
        lookupSeconds += std::chrono::duration<double>(t1 - t0).count();
        bareSeconds += std::chrono::duration<double>(b1 - b0).count();
    }
    double longestSlice = 0;
    int slices = 0;
    const auto made = std::chrono::steady_clock::now();
    AccountHistoryScan scan(stored.Id(), histories);
    for (bool done = false; !done; ++slices) {
        const auto s0 = std::chrono::steady_clock::now();
        done = scan.Step(SCREEN_SLICE);
        if (slices == 0) {
            state.counters["first_frame_ms"] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - made).count();
        }
        longestSlice = std::max(longestSlice,
                                std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count());
    }
    state.counters["ratio"] = lookupSeconds / bareSeconds;
    state.counters["longest_slice_ms"] = longestSlice * 1000.0;
    state.counters["slices"] = slices;
    state.counters["bare_ms"] = bareSeconds * 1000.0 / static_cast<double>(state.iterations());
    state.counters["moments"] = static_cast<double>(history.newFollower.size() + history.lostFollower.size() +
                                                    history.blockedUser.size());
    state.counters["stories_viewed"] = history.storiesViewed;
}

void BM_HistoryWith_100kEntriesPerList(benchmark::State& state) {
    Lookup(state, 1000, 100);
}
void BM_HistoryWith_100kStoriesOf30Viewers(benchmark::State& state) {
    Lookup(state, ENTRIES, 30);
}
BENCHMARK(BM_HistoryWith_100kEntriesPerList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryWith_100kStoriesOf30Viewers)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbilan::bench
