// The real-time frame loop: it sleeps while nothing is due and wakes for what comes. Its clock is virtual, and its
// sleeps either move that clock on (so no test waits for a timer) or really wait for a wake from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "host/async/Awaiters.h"
#include "host/async/Start.h"
#include "host/engine/Engine.h"

namespace host {
namespace {

Engine::Options LoopOptions(double maxIdleSeconds) {
    Engine::Options options;
    options.poolThreads = 2;
    options.targetFps = 1e6;  // no pacing between frames: the virtual clock would not move for it anyway
    options.maxIdleSeconds = maxIdleSeconds;
    return options;
}

Task<void> WaitThenQuit(Engine& engine, int framesFirst, double seconds) {
    for (int i = 0; i < framesFirst; ++i) co_await NextFrame();
    co_await WaitForSeconds(seconds);
    engine.Quit();
}

struct VirtualSleeps {
    std::vector<double> lengths;
    std::vector<uint64_t> atFrame;
};

// Sleeps move the virtual clock by what was asked, as a loop that nothing wakes would.
void SleepVirtually(Engine& engine, VirtualClock& clock, VirtualSleeps& sleeps) {
    engine.SetIdleWait([&engine, &clock, &sleeps](double seconds) {
        sleeps.lengths.push_back(seconds);
        sleeps.atFrame.push_back(engine.FrameCount());
        clock.Advance(seconds);
    });
}

TEST(EngineLoop, AWaitingTimerSleepsThroughInsteadOfRunningFrames) {
    auto clock = std::make_shared<VirtualClock>();
    Engine engine(clock, std::make_shared<Log>(), LoopOptions(1.0));
    VirtualSleeps sleeps;
    SleepVirtually(engine, *clock, sleeps);
    Start(WaitThenQuit(engine, 0, 10.0), [](std::exception_ptr) { FAIL(); });
    engine.Run();

    EXPECT_GE(engine.Time(), 10.0);
    // Sleeps of at most the longest idle wait, together as long as the timer; a frame or three around each.
    ASSERT_FALSE(sleeps.lengths.empty());
    for (double s : sleeps.lengths) EXPECT_LE(s, 1.0 + 1e-9);
    EXPECT_NEAR(std::accumulate(sleeps.lengths.begin(), sleeps.lengths.end(), 0.0), 10.0, 1e-6);
    EXPECT_LE(engine.FrameCount(), 4 * sleeps.lengths.size() + 4);
}

TEST(EngineLoop, ARoutineWaitingForEveryFrameKeepsFramesComing) {
    auto clock = std::make_shared<VirtualClock>();
    Engine engine(clock, std::make_shared<Log>(), LoopOptions(1.0));
    VirtualSleeps sleeps;
    SleepVirtually(engine, *clock, sleeps);
    Start(WaitThenQuit(engine, 50, 2.0), [](std::exception_ptr) { FAIL(); });
    engine.Run();

    ASSERT_FALSE(sleeps.atFrame.empty());
    EXPECT_GE(sleeps.atFrame.front(), 50u);
    EXPECT_GE(engine.Time(), 2.0);
}

// A routine that only watches (the dashboard waiting for a run or a touch) lets the loop sleep, and still sees
// in the next frame what a timer, a post or input brought.
TEST(EngineLoop, APollingRoutineLetsTheLoopSleepAndSeesTheChange) {
    auto clock = std::make_shared<VirtualClock>();
    Engine engine(clock, std::make_shared<Log>(), LoopOptions(1.0));
    VirtualSleeps sleeps;
    SleepVirtually(engine, *clock, sleeps);
    bool started = false;
    uint64_t seenAt = 0;
    auto watch = [](Engine& e, const bool& flag, uint64_t& at) -> Task<void> {
        while (!flag) co_await PollNextFrame();
        at = e.FrameCount();
        e.Quit();
    };
    auto startLater = [](bool& flag) -> Task<void> {
        co_await WaitForSeconds(5.0);
        flag = true;
    };
    Start(watch(engine, started, seenAt), [](std::exception_ptr) { FAIL(); });
    Start(startLater(started), [](std::exception_ptr) { FAIL(); });
    const uint64_t framesBefore = engine.FrameCount();
    engine.Run();

    EXPECT_NEAR(engine.Time(), 5.0, 1e-6);
    EXPECT_NEAR(std::accumulate(sleeps.lengths.begin(), sleeps.lengths.end(), 0.0), 5.0, 1e-6);
    EXPECT_LE(engine.FrameCount() - framesBefore, 4 * sleeps.lengths.size() + 4) << "watching ran no frames of its own";
    EXPECT_LE(seenAt, sleeps.atFrame.back() + 2) << "seen in the frame after the timer's";
}

// What another thread hands the main thread ends a sleep at once: the loop would otherwise sleep for minutes.
TEST(EngineLoop, WorkFromAnotherThreadWakesTheSleepingLoop) {
    struct Case {
        const char* what;
        std::function<void(Engine&)> hand;
    };
    const std::vector<Case> cases = {
        {"a post", [](Engine& e) { e.Async().MainQueue().Post([&e] { e.Quit(); }); }},
        {"a next-frame waiter", [](Engine& e) { e.Async().AddNextFrameWaiter(Work{{}, {}, [&e] { e.Quit(); }}); }},
        {"a timer due now", [](Engine& e) { e.Async().AddTimer(0.0, Work{{}, {}, [&e] { e.Quit(); }}); }},
    };
    constexpr double FOREVER = 300.0;
    for (const Case& c : cases) {
        Engine engine(std::make_shared<VirtualClock>(), std::make_shared<Log>(), LoopOptions(FOREVER));
        std::atomic<bool> asleep{false};
        std::vector<double> realSleeps;
        engine.SetIdleWait([&](double seconds) {
            const auto start = std::chrono::steady_clock::now();
            asleep.store(true, std::memory_order_release);
            engine.Async().MainQueue().WaitWhileIdle(std::chrono::duration<double>(seconds));
            realSleeps.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        });
        std::thread other([&] {
            while (!asleep.load(std::memory_order_acquire)) std::this_thread::yield();
            c.hand(engine);
        });
        engine.Run();
        other.join();
        ASSERT_FALSE(realSleeps.empty()) << c.what;
        EXPECT_LT(realSleeps.front(), FOREVER / 2) << c.what << " did not wake the loop";
    }
}

}  // namespace
}  // namespace host
