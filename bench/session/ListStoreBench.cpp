// The list store against the bare cost of its disk work: writing the same number of bytes with the same
// atomic replace and reading them back as one buffer. Set TMPDIR to measure on another disk.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "BenchAccounts.h"
#include "ProcessFolder.h"
#include "host/platform/Files.h"
#include "session/DiskData.h"

namespace orbilan::bench {
namespace {

using namespace std::chrono_literals;

ProcessFolder& BenchFolder() {
    static ProcessFolder folder("orbilan-bench-");
    return folder;
}

host::Log& QuietLog() {
    static host::Log log;
    return log;
}

// Entry i takes id firstId + i and a moment i seconds before a fixed base, so the list runs newest
// first and its moments do not depend on the clock. History(3, 10) uses ids 10, 11 and 12.
FollowerDDList History(size_t count, int64_t firstId = 0) {
    FollowerDDList list;
    list.reserve(count);
    const auto moment = std::chrono::system_clock::time_point{} + 1'700'000'000s;
    for (size_t i = 0; i < count; ++i) {
        list.push_back(FollowerDD{BenchAccount(firstId + static_cast<int64_t>(i)), moment - std::chrono::seconds(i)});
    }
    return list;
}

const FollowerDDList& MillionEntries() {
    static const FollowerDDList list = History(1'000'000);
    return list;
}

// What the records hold without any framing: ids, moments, one byte per flag and the text.
size_t OwnBytes(const FollowerDDList& list) {
    // Missing text counts as zero bytes: an entry with a ten-byte username and no other text adds
    // 24 + 10 = 34.
    size_t bytes = 0;
    for (const auto& e : list) {
        const Follower& f = *e.follower;
        bytes += 8 + 8 + 8 + f.Username.value_or("").size() + f.FullName.value_or("").size() +
                 f.ProfilePicUrl.value_or("").size();
    }
    return bytes;
}

void BM_ListStoreSaveLoad(benchmark::State& state) {
    const FollowerDDList& list = MillionEntries();
    DiskData store(BenchFolder().Path(), 1, QuietLog());
    size_t loaded = 0;
    for (auto _ : state) {
        // The store skips a save whose file already holds the same list: start from no file, so every save writes.
        state.PauseTiming();
        std::filesystem::remove(store.FilePath(FileName::followers));
        state.ResumeTiming();
        store.SaveList(list, FileName::followers);
        FollowerDDList back = store.LoadList<FollowerDD>(FileName::followers);
        loaded = back.size();
        // Freeing a million accounts is neither saving nor loading.
        state.PauseTiming();
        back = {};
        state.ResumeTiming();
    }
    if (loaded != list.size()) state.SkipWithError("the list did not read back");
    const auto fileBytes = std::filesystem::file_size(store.FilePath(FileName::followers));
    state.counters["file_bytes"] = static_cast<double>(fileBytes);
    state.counters["file_vs_records"] = static_cast<double>(fileBytes) / static_cast<double>(OwnBytes(list));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}
BENCHMARK(BM_ListStoreSaveLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawBufferSameBytes(benchmark::State& state) {
    // The encoding is done once, before the timed loop, and only its length is kept.
    const size_t size = EncodeList<FollowerDD>(MillionEntries()).size();
    std::vector<uint8_t> buffer(size, 0x5A);
    const std::string path = BenchFolder().Path() + "/raw";
    size_t read = 0;
    for (auto _ : state) {
        host::WriteFileAtomic(path, buffer);
        read = host::ReadFile(path)->size();
    }
    if (read != size) state.SkipWithError("short read");
    state.counters["file_bytes"] = static_cast<double>(size);
    // Counts list entries instead of bytes, so the rate compares directly with
    // BM_ListStoreSaveLoad.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(MillionEntries().size()));
}
BENCHMARK(BM_RawBufferSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves of the store's own work, without the disk.
void BM_EncodeOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(EncodeList<FollowerDD>(MillionEntries()).size());
}
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMillisecond);

void BM_DecodeOnly(benchmark::State& state) {
    const std::vector<uint8_t> bytes = EncodeList<FollowerDD>(MillionEntries());
    for (auto _ : state) {
        FollowerDDList back = DecodeList<FollowerDD>(bytes);
        state.PauseTiming();
        back = {};
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);

// Sign-in loads eleven lists; here each holds 100,000 entries (stories with two viewers and a small picture).
void BM_LoadElevenLists(benchmark::State& state) {
    DiskData store(BenchFolder().Path(), 2, QuietLog());
    constexpr size_t N = 100'000;
    const FileName entryFiles[] = {FileName::block_users,    FileName::followers,      FileName::followings,
                                   FileName::hidden_viewers, FileName::lost_followers, FileName::new_followers,
                                   FileName::viewers_not_following};
    // The same generated ids, 1,000,000 to 1,099,999, go under all seven names.
    for (FileName name : entryFiles) store.SaveList(History(N, 10 * N), name);
    FollowerList accounts;
    for (const auto& e : History(N, 20 * N)) accounts.push_back(e.follower);
    store.SaveList(accounts, FileName::profile_viewers);
    store.SaveList(accounts, FileName::secret_admirers);
    StoryItemDDList stories;
    for (size_t i = 0; i < N; ++i) {
        auto story = std::make_shared<StoryItemDD>();
        story->Id = std::to_string(3'000'000'000'000 + i) + "_42";
        story->width = 1080;
        story->height = 1920;
        story->TakenAtTimestamp = 1'700'000'000 - static_cast<int64_t>(i);
        // Since 7 and N share no factor, each account is the second viewer of exactly one story.
        // Stories 0 and 50,000 name the same account twice.
        story->StoryViewers = {accounts[i], accounts[(i * 7) % N]};
        // The cast wraps, so story 256 has the same fill byte as story 0.
        story->imageData.assign(256, static_cast<uint8_t>(i));
        stories.push_back(story);
    }
    store.SaveList(stories, FileName::my_stories);
    store.SaveList(stories, FileName::stories);

    size_t total = 0;
    for (auto _ : state) {
        total = 0;
        // Each loaded list is a temporary freed at the end of its statement, so here the timing
        // includes freeing.
        for (FileName name : entryFiles) total += store.LoadList<FollowerDD>(name).size();
        total += store.LoadList<Follower>(FileName::profile_viewers).size();
        total += store.LoadList<Follower>(FileName::secret_admirers).size();
        total += store.LoadList<StoryItemDD>(FileName::my_stories).size();
        total += store.LoadList<StoryItemDD>(FileName::stories).size();
        benchmark::DoNotOptimize(total);
    }
    // Seven entry lists, two account lists and two story lists make eleven. The total restarts in
    // each iteration, so it covers one pass.
    if (total != 11 * N) state.SkipWithError("a list did not read back");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(11 * N));
}
BENCHMARK(BM_LoadElevenLists)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orbilan::bench
