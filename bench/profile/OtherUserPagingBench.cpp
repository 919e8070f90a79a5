#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/async/Start.h"
#include "host/scene/RecyclingListView.h"
#include "sim/Simulator.h"
#include "ui/profile/OtherUserController.h"
#include "ui/support/AppHarness.h"

// "OtherUserUI" of an account with many posts, scrolled to its last page as fast as the pages come: the
// client's time from the profile on screen to the last post in the grid, against the sum of the simulator's
// own answer times for the same pages (each page answered after a fixed delay), and against the same pages
// asked one after another through the session with no screen (bare), measured in the same run. The client's deliberate pauses
// (1.5 s before each page request, 1 s waits of the first pages) run on the virtual clock and engine time, so
// what is measured is the machinery around the pages: hops, parsing, frames, the grid. The goal: the client's time
// at most 5 % over the delay times the number of pages (goal_ratio ≤ 1.05); ratio is the client's time over the
// simulator's own answer times. Memory: the heap the screen holds beyond its posts' records once every post is in
// the grid.

namespace orbilan::test {
namespace {

constexpr int64_t OWNER = 9001;
constexpr int PAGE_DELAY_MS = 20;

sim::Scenario Scenario(int posts) {
    sim::Scenario s;
    s.seed = 5;
    s.now = 1'700'000'000;
    s.mediaPageSize = 50;
    s.mediaPageDelayMs = PAGE_DELAY_MS;
    s.me.id = 7000;
    s.me.username = "me.bench";
    s.password = "pw-bench-7";
    sim::Account owner;
    owner.id = OWNER;
    owner.username = "many.posts";
    owner.followerCount = 5000;
    owner.followingCount = 400;
    owner.postCount = posts;
    s.accounts.push_back(owner);
    return s;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

struct Run {
    double clientSeconds = 0;
    double simulatorSeconds = 0;
    size_t pages = 0;
    size_t posts = 0;
    double bytesBeyondRecords = 0;
    uint64_t frames = 0;
    double bareSeconds = 0;
    double bareSimulatorSeconds = 0;
};

// How frames are stepped. AS_WORK_COMES: as the engine's own stepping runs them while it waits for background work,
// one frame, then, with nothing queued, a wait that a posted continuation ends at once (at most 1 ms, for what
// only frames move on); frames spun back to back would keep a core busy that the client's network thread and the
// simulator need on a loaded machine. APP_FRAME_RATE: as the app's loop runs them while something waits for a
// frame (a bottom reach waiting for its page does), 60 a second, a continuation posted meanwhile waiting for the
// next one; from the first bottom reach on, so that the first page's 1 s pause stays on engine time.
enum Pacing : int64_t { AS_WORK_COMES = 0, APP_FRAME_RATE = 1 };
constexpr auto APP_FRAME = std::chrono::microseconds(16'667);

template <class Done, class Paced>
bool Until(AppHarness& app, Done done, Paced paced, int seconds = 120) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    host::MainThreadQueue& queue = app.GetEngine().Async().MainQueue();
    while (!done()) {
        const auto frameStart = std::chrono::steady_clock::now();
        if (frameStart > end) return false;
        app.Frame();
        if (paced()) {
            std::this_thread::sleep_until(frameStart + APP_FRAME);
        } else if (queue.Pending() == 0) {
            queue.WaitForWork(std::chrono::milliseconds(1));
        }
    }
    return true;
}

template <class Done>
bool Until(AppHarness& app, Done done) {
    return Until(app, done, [] { return false; });
}

Run PageToTheEnd(int posts, bool withPictures, Pacing pacing) {
    sim::Simulator simulator(Scenario(posts));
    simulator.Start();
    HarnessOptions options;
    options.withSession = true;
    options.serviceOrigin = simulator.Origin();
    options.start = false;
    options.poolThreads = 2;
    AppHarness app(options);
    bool signedIn = false;
    app.StartSignIn("me.bench", "pw-bench-7", signedIn);
    Until(app, [&] { return signedIn && app.Canvas().LoadingFixed().GetStep() >= 6; });
    Until(app, [&] { return app.Session().mediasState == MediasState::END; });
    Run run;

    // Baseline: the same pages asked one after another through the session, with no screen.
    {
        const size_t asked = simulator.Requests(sim::Endpoint::Medias).size();
        bool done = false;
        const auto bareStart = std::chrono::steady_clock::now();
        host::Start(
            [](InstagramController& session, bool* finished) -> host::Task<void> {
                std::string cursor;
                do {
                    std::optional<Page<Media>> page = co_await session.GetMediasPageByUserId(OWNER, 21, cursor);
                    if (!page) break;
                    cursor = page->endCursor;
                } while (!cursor.empty());
                *finished = true;
            }(app.Session(), &done),
            nullptr);
        Until(app, [&] { return done; });
        run.bareSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - bareStart).count();
        const auto requests = simulator.Requests(sim::Endpoint::Medias);
        for (size_t i = asked; i < requests.size(); ++i) run.bareSimulatorSeconds += requests[i].answerSeconds;
    }
    const size_t before = simulator.Requests(sim::Endpoint::Medias).size();
    if (!withPictures) {
        // The thumbnails answer at once with nothing, so only the pages are measured.
        sim::Fault none;
        none.endpoint = sim::Endpoint::Picture;
        none.kind = sim::FaultKind::Status;
        none.status = 404;
        none.times = -1;
        simulator.AddFault(none);
    }

    malloc_trim(0);
    const size_t heapBefore = HeapInUse();
    OtherUserController* screen = OtherUserController::Open(app.Canvas(), "many.posts");
    Until(app, [&] { return screen->GetUser().has_value(); });
    const auto start = std::chrono::steady_clock::now();
    const uint64_t framesBefore = app.GetEngine().Async().FrameCount();
    bool reached = false;
    Until(
        app,
        [&] {
            // A finger holding the grid at its bottom.
            if (screen->IsMoreAvailable()) {
                screen->scrollRect->SetVerticalNormalizedPosition(0.0f);
                reached = true;
            }
            return screen->AllPostsShown();
        },
        [&] { return pacing == APP_FRAME_RATE && reached; });
    const auto end = std::chrono::steady_clock::now();

    run.clientSeconds = std::chrono::duration<double>(end - start).count();
    const auto requests = simulator.Requests(sim::Endpoint::Medias);
    for (size_t i = before; i < requests.size(); ++i) run.simulatorSeconds += requests[i].answerSeconds;
    run.pages = requests.size() - before;
    run.posts = screen->Grid().Count();
    run.frames = app.GetEngine().Async().FrameCount() - framesBefore;

    // The records themselves: a copy of the same posts, measured alone.
    app.Frames(30);
    malloc_trim(0);
    const size_t heapFull = HeapInUse();
    size_t recordBytes = 0;
    {
        const size_t beforeCopy = HeapInUse();
        std::vector<Media> copy = screen->Grid().Posts();
        recordBytes = HeapInUse() - beforeCopy;
        benchmark::DoNotOptimize(copy.data());
    }
    run.bytesBeyondRecords = static_cast<double>(heapFull) - static_cast<double>(heapBefore) - static_cast<double>(recordBytes);
    return run;
}

void BM_OtherUserPagedToItsEnd(benchmark::State& state) {
    const int posts = static_cast<int>(state.range(0));
    const bool withPictures = state.range(1) != 0;
    const auto pacing = static_cast<Pacing>(state.range(2));
    Run run;
    for (auto _ : state) {
        run = PageToTheEnd(posts, withPictures, pacing);
        state.SetIterationTime(run.clientSeconds);
    }
    state.counters["posts"] = static_cast<double>(run.posts);
    state.counters["pages"] = static_cast<double>(run.pages);
    state.counters["frames"] = static_cast<double>(run.frames);
    const double delayTimesPages = PAGE_DELAY_MS / 1000.0 * static_cast<double>(run.pages);
    state.counters["client_s"] = run.clientSeconds;
    state.counters["sim_s"] = run.simulatorSeconds;
    state.counters["delay_x_pages_s"] = delayTimesPages;
    // The goal: at most 1.05.
    state.counters["goal_ratio"] = delayTimesPages > 0 ? run.clientSeconds / delayTimesPages : 0;
    state.counters["ratio"] = run.simulatorSeconds > 0 ? run.clientSeconds / run.simulatorSeconds : 0;
    state.counters["bare_ratio"] = run.bareSimulatorSeconds > 0 ? run.bareSeconds / run.bareSimulatorSeconds : 0;
    state.counters["vs_bare"] = run.bareSeconds > 0 ? run.clientSeconds / run.bareSeconds : 0;
    state.counters["beyond_MiB"] = run.bytesBeyondRecords / (1024.0 * 1024.0);
}

// Arguments: posts, thumbnails downloaded (1) or answered empty (0), pacing of the frames.
BENCHMARK(BM_OtherUserPagedToItsEnd)
    ->Args({2000, 1, AS_WORK_COMES})
    ->Args({2000, 0, AS_WORK_COMES})
    ->Args({210, 1, AS_WORK_COMES})
    ->Args({2000, 0, APP_FRAME_RATE})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace orbilan::test
