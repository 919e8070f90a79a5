// Two years of daily stories: 1,000 stored stories with a 100 KB picture and 300 viewers each, drawn from 3,000
// accounts. Measures an opening with one new story of 300 viewers (merge and count) against a bare pass that
// counts the same viewers in an absl::flat_hash_map; the bytes its closing save writes against the new story's own
// bytes; the heap the history holds after sign-in; and sign-in's LoadDataDisk with and without the history.
// Set TMPDIR to measure on another disk.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>

#include "../session/BenchAccounts.h"
#include "absl/container/flat_hash_map.h"
#include "host/platform/Clock.h"
#include "service/models/StoryItem.h"
#include "session/DiskData.h"
#include "session/InstagramController.h"
#include "session/records/ListFormat.h"
#include "stories/MyStoriesAnalysis.h"

namespace {

// Live heap bytes of the whole process, counted by the allocator's own sizes.
std::atomic<int64_t> liveBytes{0};

void* Allocate(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    liveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}

void Release(void* p) {
    if (p) liveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

namespace orbilan::bench {
namespace {

constexpr int STORIES = 1000;
constexpr int VIEWERS = 300;
constexpr int ACCOUNTS = 3000;
constexpr size_t PICTURE = 100 * 1024;
constexpr int64_t ME = 77;

class Folder {
public:
    explicit Folder(const std::string& name) {
        path_ = std::filesystem::temp_directory_path() / ("orbilan-bench-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path_);
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

host::Log& QuietLog() {
    static host::Log log;
    return log;
}

std::vector<uint8_t> Picture(int seed) {
    std::vector<uint8_t> bytes(PICTURE);
    bytes[0] = 0xFF, bytes[1] = 0xD8, bytes[2] = 0xFF;
    for (size_t i = 3; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + static_cast<size_t>(seed));
    return bytes;
}

// The account's lists: 80% of the 3,000 viewers follow the user, the user follows half of them.
struct Fixture {
    FollowerList accounts;
    FollowerList followers;
    FollowerList followings;
    StoryItemDDList history;
    FollowerDDList hidden;
    FollowerDDList notFollowing;

    Fixture() {
        for (int i = 0; i < ACCOUNTS; ++i) accounts.push_back(BenchAccount(i));
        followers.assign(accounts.begin(), accounts.begin() + ACCOUNTS * 8 / 10);
        followings.assign(accounts.begin() + ACCOUNTS / 4, accounts.begin() + ACCOUNTS * 3 / 4);
        for (int s = 0; s < STORIES; ++s) {
            auto story = std::make_shared<StoryItemDD>();
            story->Id = "31" + std::to_string(1'000'000 + s) + "_" + std::to_string(ME);
            story->width = 1080;
            story->height = 1920;
            story->TakenAtTimestamp = 1'700'000'000 - int64_t{86'400} * s;
            for (int v = 0; v < VIEWERS; ++v) story->StoryViewers.push_back(accounts[(s * 37 + v * 10) % ACCOUNTS]);
            history.push_back(story);
        }
        for (int i = ACCOUNTS * 8 / 10; i < ACCOUNTS; ++i) hidden.push_back(FollowerDD{accounts[i], {}});
        for (int i = 0; i < ACCOUNTS; ++i) {
            if (i < ACCOUNTS / 4 || i >= ACCOUNTS * 3 / 4) notFollowing.push_back(FollowerDD{accounts[i], {}});
        }
    }

    // A story of this opening: 300 viewers, a third of them accounts the history has not seen.
    StoryItem NewStory(int n) const {
        StoryItem story;
        story.Id = "39" + std::to_string(n);
        story.TakenAtTimestamp = 1'800'000'000 + n;
        story.DisplayResources = std::vector<DisplayResource>{{"https://cdn.example/s.jpg", 1920, 1080}};
        FollowerList viewers;
        for (int v = 0; v < VIEWERS; ++v) {
            viewers.push_back(v % 3 == 0 ? BenchAccount(100'000 + n * VIEWERS + v) : accounts[(n * 13 + v * 7) % ACCOUNTS]);
        }
        story.StoryViewers = viewers;
        return story;
    }
};

const Fixture& TheFixture() {
    static const Fixture fixture;
    return fixture;
}

// The folder of a signed-in account with its other lists, and with or without the story history.
struct Stored {
    Folder folder;
    explicit Stored(bool withHistory) : folder(withHistory ? "with" : "without") {
        const Fixture& f = TheFixture();
        DiskData store(folder.Path(), ME, QuietLog());
        FollowerDDList followers, followings;
        for (const auto& a : f.followers) followers.push_back(FollowerDD{a, {}});
        for (const auto& a : f.followings) followings.push_back(FollowerDD{a, {}});
        store.SaveList(followers, FileName::followers);
        store.SaveList(followers, FileName::new_followers);
        store.SaveList(followings, FileName::followings);
        store.SaveList(f.hidden, FileName::hidden_viewers);
        store.SaveList(f.notFollowing, FileName::viewers_not_following);
        if (!withHistory) return;
        StoryItemDDList history;
        for (const auto& s : f.history) {
            auto copy = std::make_shared<StoryItemDD>(*s);
            copy->imageData = Picture(static_cast<int>(history.size()));
            history.push_back(copy);
        }
        store.SaveList(history, FileName::my_stories);
    }
};

Stored& WithHistory() {
    static Stored stored(true);
    return stored;
}
Stored& WithoutHistory() {
    static Stored stored(false);
    return stored;
}

void BM_OpenWithOneNewStory_MergeAndCount(benchmark::State& state) {
    const Fixture& f = TheFixture();
    const StoryList fetched = {f.NewStory(1)};
    host::Log& log = QuietLog();
    std::function<bool(const StoryItemDD&)> missing = [](const StoryItemDD&) { return false; };
    size_t ranked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        StoryItemDDList history = f.history;
        FollowerDDList hidden = f.hidden;
        FollowerDDList notFollowing = f.notFollowing;
        state.ResumeTiming();
        auto pictures = MergeMyStories({history, hidden, notFollowing}, {fetched, f.followers, f.followings}, {},
                                       missing, log);
        std::vector<LikesCount> ranking = CountStoryViewers(history);
        ranked = ranking.size();
        benchmark::DoNotOptimize(pictures);
        state.PauseTiming();
        ranking = {};
        history = {};
        state.ResumeTiming();
    }
    state.counters["ranked"] = static_cast<double>(ranked);
}
BENCHMARK(BM_OpenWithOneNewStory_MergeAndCount)->Unit(benchmark::kMillisecond);

// The same viewers, counted by id in an absl::flat_hash_map and nothing else.
void BM_OpenWithOneNewStory_BareHashPass(benchmark::State& state) {
    const Fixture& f = TheFixture();
    const StoryItem story = f.NewStory(1);
    for (auto _ : state) {
        absl::flat_hash_map<int64_t, int32_t> counts;
        for (const auto& viewer : *story.StoryViewers) ++counts[viewer->Id];
        for (const auto& stored : f.history) {
            for (const auto& viewer : stored->StoryViewers) ++counts[viewer->Id];
        }
        benchmark::DoNotOptimize(counts);
    }
}
BENCHMARK(BM_OpenWithOneNewStory_BareHashPass)->Unit(benchmark::kMillisecond);

// Bytes this process has handed to write() so far: files, temporaries and all.
uint64_t WrittenBytes() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") return value;
    }
    return 0;
}

// Closing the screen after such an opening, on a session signed in to the stored history: the story history, the
// new picture (written when it was downloaded) and both viewer histories, every byte handed to write() counted.
void BM_CloseAfterOneNewStory(benchmark::State& state) {
    const Fixture& f = TheFixture();
    Folder folder("close");
    std::filesystem::copy(WithHistory().folder.Path(), folder.Path(), std::filesystem::copy_options::recursive);
    host::VirtualClock clock;
    InstagramController session(ServiceConfig::Defaults(), QuietLog(), clock, host::DataDir(folder.Path()));
    session.myUser.emplace();
    session.myUser->Id = ME;
    session.LoadDataDisk();
    std::function<bool(const StoryItemDD&)> missing = [](const StoryItemDD&) { return false; };
    double written = 0, own = 0, worst = 0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const StoryList fetched = {f.NewStory(++n)};
        MergeMyStories({session.MyStoriesHistory(), session.oldHiddenStoryViewersDD, session.oldNotFollowingStoryViewersDD},
                       {fetched, f.followers, f.followings}, clock.Now(), missing, QuietLog());
        const uint64_t before = WrittenBytes();
        session.StoreStoryPicture(*session.MyStoriesHistory()[0], Picture(n));
        state.ResumeTiming();
        session.SaveMyStoriesHistories();
        state.PauseTiming();
        const double bytes = static_cast<double>(WrittenBytes() - before);
        size_t records = PICTURE;
        for (const auto& viewer : *fetched[0].StoryViewers) {
            std::vector<uint8_t> record;
            ByteWriter out(record);
            WriteAccountRecord(out, *viewer);
            records += record.size();
        }
        written += bytes;
        own += static_cast<double>(records);
        worst = std::max(worst, bytes / static_cast<double>(records));
        state.ResumeTiming();
    }
    state.counters["bytes_written"] = written / n;
    state.counters["own_bytes"] = own / n;
    state.counters["ratio"] = written / own;
    state.counters["worst_ratio"] = worst;
}
BENCHMARK(BM_CloseAfterOneNewStory)->Unit(benchmark::kMillisecond)->Iterations(20);

// A fresh session per iteration, made and dropped outside the timing, as a sign-in meets it. `thenHistory` also
// reads the my-stories history, which sign-in leaves on disk until the my-stories screen first asks for it.
void LoadDataDisk(benchmark::State& state, Stored& stored, bool thenHistory) {
    host::VirtualClock clock;
    int64_t held = 0;
    size_t stories = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<InstagramController>(ServiceConfig::Defaults(), QuietLog(), clock,
                                                             host::DataDir(stored.folder.Path()));
        session->myUser.emplace();
        session->myUser->Id = ME;
        const int64_t before = liveBytes.load();
        state.ResumeTiming();
        session->LoadDataDisk();
        if (thenHistory) stories = session->MyStoriesHistory().size();
        state.PauseTiming();
        held = liveBytes.load() - before;
        session.reset();
        state.ResumeTiming();
    }
    state.counters["heap_MiB"] = static_cast<double>(held) / (1 << 20);
    state.counters["stories"] = static_cast<double>(stories);
}

void BM_LoadDataDisk_WithStoryHistory(benchmark::State& state) { LoadDataDisk(state, WithHistory(), false); }
void BM_LoadDataDisk_WithoutStoryHistory(benchmark::State& state) { LoadDataDisk(state, WithoutHistory(), false); }
// What the first opening of the my-stories screen adds: sign-in's load and the history read from its file.
void BM_LoadDataDisk_ThenMyStoriesHistory(benchmark::State& state) { LoadDataDisk(state, WithHistory(), true); }
BENCHMARK(BM_LoadDataDisk_WithStoryHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDataDisk_WithoutStoryHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDataDisk_ThenMyStoriesHistory)->Unit(benchmark::kMillisecond);

// What the story history's records take as plain data: the stories, their viewer lists and the distinct accounts.
void BM_HistoryRecordsBytes(benchmark::State& state) {
    const Fixture& f = TheFixture();
    for (auto _ : state) benchmark::DoNotOptimize(f.history.size());
    double records = 0;
    for (const auto& s : f.history) records += sizeof(StoryItemDD) + s->Id.size() + s->StoryViewers.capacity() * sizeof(FollowerPtr);
    for (const auto& a : f.accounts) {
        records += sizeof(Follower) + a->Username->size() + a->FullName->size() + a->ProfilePicUrl->size();
    }
    state.counters["records_MiB"] = records / (1 << 20);
}
BENCHMARK(BM_HistoryRecordsBytes)->Iterations(1);

}  // namespace
}  // namespace orbilan::bench
