#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "absl/container/flat_hash_set.h"
#include "session/export/ListExport.h"
#include "stories/ActiveStoryLists.h"
#include "support/BenchSupport.h"
#include "ui/stories/RecentStoryViewersController.h"

// The current-stories screens against histories that only grow. Each benchmark measures the large case and its
// baseline in the same run and reports the ratio.

namespace orbilan {
namespace {

using bench::HeapInUse;
using bench::Seconds;
constexpr int VIEWERS_PER_STORY = 300;
constexpr int ACCOUNTS = 3000;

FollowerPtr Account(int64_t id) {
    auto account = std::make_shared<Follower>();
    account->Id = id;
    account->Username = "viewer." + std::to_string(id);
    account->FullName = "Søren Ağaoğlu " + std::to_string(id);
    account->ProfilePicUrl = "http://127.0.0.1:9/pics/p/" + std::to_string(id % 50) + "_150.jpg";
    return account;
}

// `stories` stored stories of 300 viewers each out of 3,000 accounts, and one fetched story of 300 viewers of
// which half are new.
struct History {
    StoryItemDDList stored;
    StoryList fetched;
};

History MakeHistory(int stories) {
    std::vector<FollowerPtr> accounts;
    for (int64_t id = 0; id < ACCOUNTS; ++id) accounts.push_back(Account(1'000'000 + id));
    History h;
    for (int s = 0; s < stories; ++s) {
        auto story = std::make_shared<StoryItemDD>();
        story->Id = "story-" + std::to_string(s);
        story->TakenAtTimestamp = 1'700'000'000 - s * 86'400;
        for (int v = 0; v < VIEWERS_PER_STORY; ++v) story->StoryViewers.push_back(accounts[(s * 37 + v) % ACCOUNTS]);
        h.stored.push_back(story);
    }
    StoryItem current;
    current.Id = "story-0";
    FollowerList viewers = h.stored.empty() ? FollowerList{} : h.stored[0]->StoryViewers;
    viewers.resize(VIEWERS_PER_STORY / 2);
    for (int v = 0; v < VIEWERS_PER_STORY / 2; ++v) viewers.push_back(Account(2'000'000 + v));
    current.StoryViewers = viewers;
    DisplayResource picture;
    picture.Src = "http://127.0.0.1:9/pics/s/0_320.jpg";
    current.DisplayResources = std::vector<DisplayResource>{picture};
    h.fetched.push_back(current);
    return h;
}

struct App : bench::DrawnApp {
    // Opens the screen over the history and draws frames until its rows are there.
    RecentStoryViewersController& OpenRecentViewers(History history) {
        InstagramController& s = harness.Session();
        s.oldStoriesDD = std::move(history.stored);
        s.stories = std::move(history.fetched);
        harness.Canvas().PushNextBodyUI("RecentStoryViewersUI");
        auto* screen = harness.Canvas().GetCurrentNextBodyUI()->GetComponent<RecentStoryViewersController>();
        for (int frame = 0; frame < 600 && !screen->IsFullList(); ++frame) Draw();
        Draw();
        return *screen;
    }
};

// Opening "RecentStoryViewersUI" until its rows are drawn: 1,000 stored stories of 300 viewers (300,000 rows)
// against 10 (goal: at most 2 times), and the heap the screen holds beyond the history's records (goal: under
// 64 MiB, whatever the rows).
void BM_RecentViewersOpen1000StoriesVersusTen(benchmark::State& state) {
    double seconds[2] = {0, 0};
    double mib[2] = {0, 0};
    size_t rows[2] = {0, 0};
    for (auto _ : state) {
        const int stories[2] = {10, 1000};
        for (int k = 0; k < 2; ++k) {
            History history = MakeHistory(stories[k]);
            App app;
            malloc_trim(0);
            const size_t before = HeapInUse();
            const auto t0 = std::chrono::steady_clock::now();
            RecentStoryViewersController& screen = app.OpenRecentViewers(std::move(history));
            seconds[k] += Seconds(std::chrono::steady_clock::now() - t0);
            rows[k] = screen.RowCount();
            mib[k] = static_cast<double>(HeapInUse() - before) / (1 << 20);
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["rows_small"] = static_cast<double>(rows[0]);
    state.counters["rows_large"] = static_cast<double>(rows[1]);
    state.counters["ms_10_stories"] = seconds[0] / n * 1e3;
    state.counters["ms_1000_stories"] = seconds[1] / n * 1e3;
    state.counters["ratio"] = seconds[1] / seconds[0];
    state.counters["MiB_beyond_records_10"] = mib[0];
    state.counters["MiB_beyond_records_1000"] = mib[1];
}

// The active-story lists of 3 stories of 5,000 viewers against 50,000 followers and followings, against a bare
// pass that puts the same ids into flat hash sets and looks the viewers and followers up (goal: at most 2 times).
void BM_ActiveStoryListsVersusBareHashPass(benchmark::State& state) {
    FollowerList followers, followings;
    for (int64_t id = 0; id < 50'000; ++id) {
        followers.push_back(Account(id));
        followings.push_back(Account(id + 25'000));
    }
    StoryList stories(3);
    for (int s = 0; s < 3; ++s) {
        FollowerList viewers;
        for (int64_t v = 0; v < 5'000; ++v) viewers.push_back(Account(v * 7 + s));
        stories[s].StoryViewers = viewers;
    }
    double listsSeconds = 0;
    double bareSeconds = 0;
    size_t sink = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ActiveStoryLists lists = ComputeActiveStoryLists(stories, followers, followings);
        const auto t1 = std::chrono::steady_clock::now();
        absl::flat_hash_set<int64_t> followerIds, followingIds;
        for (const auto& f : followers) followerIds.insert(f->Id);
        for (const auto& f : followings) followingIds.insert(f->Id);
        size_t found = 0;
        for (const StoryItem& story : stories) {
            absl::flat_hash_set<int64_t> viewerIds;
            for (const auto& v : *story.StoryViewers) {
                viewerIds.insert(v->Id);
                found += followerIds.contains(v->Id) + followingIds.contains(v->Id);
            }
            for (const auto& f : followers) found += viewerIds.contains(f->Id);
        }
        const auto t2 = std::chrono::steady_clock::now();
        sink += lists.notViewed.size() + found;
        listsSeconds += Seconds(t1 - t0);
        bareSeconds += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t2 - t0));
    }
    benchmark::DoNotOptimize(sink);
    const double n = static_cast<double>(state.iterations());
    state.counters["ms_lists"] = listsSeconds / n * 1e3;
    state.counters["ms_bare_hash_pass"] = bareSeconds / n * 1e3;
    state.counters["ratio"] = listsSeconds / bareSeconds;
}

// The export of "RecentStoryViewersUI" over 1,000 stored stories (300,000 rows): the screen's snapshot and its CSV,
// against a bare pass that appends the same fields of the same rows to one string with the story's moment as a
// number (goal: at most 4 times; the difference is the ISO 8601 local time and the quoting checks).
void BM_RecentViewersExportVersusBareCsv(benchmark::State& state) {
    App app;
    RecentStoryViewersController& screen = app.OpenRecentViewers(MakeHistory(1000));
    double exportSeconds = 0;
    double bareSeconds = 0;
    double jsonSeconds = 0;
    size_t sink = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const std::string csv = ToCsv(screen.ExportSnapshot());
        const auto t1 = std::chrono::steady_clock::now();
        std::string bare = "id,username,full_name,private,verified,timestamp,new\r\n";
        for (size_t i = 0; i < screen.RowCount(); ++i) {
            const Follower& account = screen.RowAccount(i);
            bare += std::to_string(account.Id);
            bare += ',';
            bare += account.Username.value_or("");
            bare += ',';
            bare += account.FullName.value_or("");
            bare += account.IsPrivate ? ",true" : ",false";
            bare += account.IsVerified ? ",true," : ",false,";
            bare += std::to_string(screen.RowStory(i).TakenAtTimestamp);
            bare += screen.RowIsNew(i) ? ",true\r\n" : ",false\r\n";
        }
        const auto t2 = std::chrono::steady_clock::now();
        sink += csv.size() + bare.size();
        exportSeconds += Seconds(t1 - t0);
        bareSeconds += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t2 - t0));
        state.PauseTiming();
        const auto j0 = std::chrono::steady_clock::now();
        sink += ToJson(screen.ExportSnapshot(), "me", std::chrono::system_clock::now()).size();
        jsonSeconds += Seconds(std::chrono::steady_clock::now() - j0);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sink);
    const double n = static_cast<double>(state.iterations());
    state.counters["rows"] = static_cast<double>(screen.RowCount());
    state.counters["ms_export_csv"] = exportSeconds / n * 1e3;
    state.counters["ms_bare_csv"] = bareSeconds / n * 1e3;
    state.counters["ms_snapshot_json"] = jsonSeconds / n * 1e3;
    state.counters["ratio"] = exportSeconds / bareSeconds;
}

BENCHMARK(BM_RecentViewersOpen1000StoriesVersusTen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ActiveStoryListsVersusBareHashPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RecentViewersExportVersusBareCsv)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace orbilan
