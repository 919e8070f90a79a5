#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/scene/RecyclingListView.h"
#include "session/DiskData.h"
#include "support/BenchSupport.h"
#include "ui/lists/AccountListController.h"

// The lost-followers screen over a stored history that only grows. Each benchmark measures the large case and
// its baseline in the same run and reports the ratio.

namespace orbilan {
namespace {

using bench::HeapInUse;
using bench::Seconds;
constexpr int64_t ME = bench::DrawnApp::ME;

FollowerDDList StoredLostFollowers(int count) {
    FollowerDDList list;
    list.reserve(static_cast<size_t>(count));
    // Stored well before the session's clock reads now, as a history is.
    const auto at = std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 50);
    for (int64_t i = 0; i < count; ++i) {
        auto account = std::make_shared<Follower>();
        account->Id = 1'000'000 + i;
        account->Username = "kullanıcı." + std::to_string(i);
        account->FullName = "Søren Ağaoğlu " + std::to_string(i);
        account->ProfilePicUrl = "http://127.0.0.1:9/pics/p/" + std::to_string(i % 50) + "_150.jpg";
        list.push_back(FollowerDD{std::move(account), at - std::chrono::seconds(i)});
    }
    return list;
}

struct App : bench::DrawnApp {
    // Pushes the screen and draws its first frame with rows.
    AccountListController& Open() {
        harness.Canvas().PushNextBodyUI("LostFollowersUI");
        Draw();
        return *harness.Canvas().GetCurrentNextBodyUI()->GetComponent<AccountListController>();
    }
    void ScrollToBottom(AccountListController& screen) {
        screen.ScrollRect()->SetVerticalNormalizedPosition(0.0f);
        for (int i = 0; i < 3; ++i) Draw();
    }
};

// Opening "LostFollowersUI" until its first frame is drawn, 100,000 stored lost followers against 100 (goal: at
// most 2 times), then ten scrolls to the bottom; and the heap the screen holds beyond the records afterwards
// (goal: under 64 MiB).
void BM_OpenLostFollowers100000VersusOneHundred(benchmark::State& state) {
    double seconds[2] = {0, 0};
    double mib[2] = {0, 0};
    size_t shown[2] = {0, 0};
    for (auto _ : state) {
        const int counts[2] = {100, 100'000};
        for (int k = 0; k < 2; ++k) {
            App app;
            app.harness.Session().oldLostFollowersDD = StoredLostFollowers(counts[k]);
            malloc_trim(0);
            const size_t before = HeapInUse();
            const auto t0 = std::chrono::steady_clock::now();
            AccountListController& screen = app.Open();
            seconds[k] += Seconds(std::chrono::steady_clock::now() - t0);
            for (int i = 0; i < 10; ++i) app.ScrollToBottom(screen);
            shown[k] = screen.ScrollRect()->Count();
            mib[k] = static_cast<double>(HeapInUse() - before) / (1 << 20);
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["rows_after_10_scrolls_100"] = static_cast<double>(shown[0]);
    state.counters["rows_after_10_scrolls_100000"] = static_cast<double>(shown[1]);
    state.counters["ms_first_frame_100"] = seconds[0] / n * 1e3;
    state.counters["ms_first_frame_100000"] = seconds[1] / n * 1e3;
    state.counters["ratio"] = seconds[1] / seconds[0];
    state.counters["MiB_beyond_records_100"] = mib[0];
    state.counters["MiB_beyond_records_100000"] = mib[1];
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Leaving the screen with 10 new lost followers and 100,000 stored (the history merged and saved, the followers'
// file of 1,010 accounts too) against the list store's own save of the same 100,010 entries into the same file,
// which holds the 100,000 before either save as it would after the last sign-in (goal: at most 2 times). A save
// that finds its list already in the file writes nothing, so the baseline puts the old file back first. Medians
// of the rounds after one warm-up round, since a shared disk's flushes vary a lot.
void BM_LeaveLostFollowers100000VersusListStoreSave(benchmark::State& state) {
    constexpr int STORED = 100'000;
    constexpr int64_t GONE = 10;
    constexpr int64_t STAYING = 1'000;
    std::vector<double> leaveMs;
    std::vector<double> saveMs;
    auto round = [&](bool keep) {
        App app;
        InstagramController& s = app.harness.Session();
        s.oldLostFollowersDD = StoredLostFollowers(STORED);
        const auto followedAt = std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 40);
        for (int64_t i = 0; i < GONE + STAYING; ++i) {
            auto account = std::make_shared<Follower>();
            account->Id = 9'000'000 + i;
            account->Username = "follower." + std::to_string(i);
            if (i < GONE) s.lostFollowers.push_back(account);
            s.oldFollowersDD.push_back(FollowerDD{account, followedAt - std::chrono::minutes(i)});
        }
        const FollowerDDList storedBefore = s.oldLostFollowersDD;
        const std::filesystem::path data = app.harness.TempDir() / "data";
        std::filesystem::create_directories(data);
        DiskData store(data.string(), ME, app.harness.GetLog());
        store.SaveList(storedBefore, FileName::lost_followers);
        store.SaveList(s.oldFollowersDD, FileName::followers);

        AccountListController& screen = app.Open();
        for (int i = 0; i < 10; ++i) app.Draw();
        (void)screen;
        const auto t0 = std::chrono::steady_clock::now();
        app.harness.Back();
        const auto t1 = std::chrono::steady_clock::now();
        if (s.oldLostFollowersDD.size() != STORED + GONE) state.SkipWithError("the history was not saved");

        store.SaveList(storedBefore, FileName::lost_followers);
        const auto t2 = std::chrono::steady_clock::now();
        store.SaveList(s.oldLostFollowersDD, FileName::lost_followers);
        const auto t3 = std::chrono::steady_clock::now();
        if (keep) {
            leaveMs.push_back(Seconds(t1 - t0) * 1e3);
            saveMs.push_back(Seconds(t3 - t2) * 1e3);
        }
    };
    round(false);
    for (auto _ : state) round(true);
    const double leave = Median(leaveMs);
    const double save = Median(saveMs);
    state.counters["ms_leave_median"] = leave;
    state.counters["ms_list_store_save_median"] = save;
    state.counters["ratio"] = leave / save;
}

BENCHMARK(BM_OpenLostFollowers100000VersusOneHundred)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LeaveLostFollowers100000VersusListStoreSave)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace
}  // namespace orbilan
