/*
 * Pins down how coroutines are scheduled: on which thread an await resumes, in which frame, and
 * where errors go. Flows are launched with Start or SyncWait, and the test thread plays the main
 * thread, stepping the engine to drain continuations and advance frame time. Tests with pool work
 * step until a flag is set, because the pool runs in real time; tests of pure frame timing step an
 * exact number of times. Flows capture locals by reference, so a test has to see its flow finish
 * before it returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "host/async/Awaiters.h"
#include "host/async/Cancellation.h"
#include "host/async/Start.h"
#include "host/async/Task.h"
#include "host/engine/Engine.h"

namespace host {
namespace {

class AsyncTest : public ::testing::Test {
protected:
    // Declared before the engine, which is built from it; tests also read the recorded delays and
    // the time from it.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    Engine engine{clock};

    // Steps frames until the flag is set; background work runs in real time meanwhile.
    bool StepUntil(const std::atomic<bool>& flag) {
        // Returns false if the flag stays unset for the allowed steps, so a lost continuation
        // fails the test instead of hanging it.
        return engine.StepUntil([&] { return flag.load(); }, 1.0 / 60.0, 5000);
    }
};

Task<std::thread::id> ThreadIdOnPool() {
    co_await SwitchToThreadPool();
    co_return std::this_thread::get_id();
}

TEST_F(AsyncTest, AwaitFromMainResumesOnMainInALaterDrain) {
    const auto mainId = std::this_thread::get_id();
    std::atomic<bool> done{false};
    std::thread::id workerId, resumedId;
    // These need no atomics: the flow writes them before its first await or after it has resumed
    // on the main thread.
    uint64_t awaitedFrame = 0, resumedFrame = 0;

    // The lambda must stay a named local. A coroutine reaches its captures through the closure
    // object, so a temporary closure would be gone by the time the flow resumes.
    auto flow = [&]() -> Task<void> {
        awaitedFrame = engine.FrameCount();
        workerId = co_await ThreadIdOnPool();
        resumedId = std::this_thread::get_id();
        resumedFrame = engine.FrameCount();
        done = true;
    };
    Start(flow(), nullptr);
    ASSERT_TRUE(StepUntil(done));
    EXPECT_NE(workerId, mainId);
    EXPECT_EQ(resumedId, mainId);
    EXPECT_GT(resumedFrame, awaitedFrame);
}

TEST_F(AsyncTest, AwaitOfAFinishedTaskOnMainStillWaitsForTheNextDrain) {
    std::atomic<bool> done{false};
    auto flow = [&]() -> Task<void> {
        int v = co_await FromResult(7);
        EXPECT_EQ(v, 7);
        done = true;
    };
    Start(flow(), nullptr);
    EXPECT_FALSE(done.load()) << "continuation ran inline inside the frame that awaited";
    // One frame is enough to drain the continuation, since no other thread takes part.
    engine.Step(0.016);
    EXPECT_TRUE(done.load());
}

TEST_F(AsyncTest, AwaitFromPoolResumesOnPool) {
    std::atomic<bool> done{false};
    std::atomic<bool> resumedOnPool{false};
    auto inner = []() -> Task<int> {
        co_await SwitchToThreadPool();
        co_return 5;
    };
    auto flow = [&]() -> Task<void> {
        co_await SwitchToThreadPool();
        int v = co_await inner();
        // Sampled before the switch back, while still on the thread where the await resumed. It is
        // atomic because the pool writes it and the main thread reads it.
        resumedOnPool = engine.Async().Pool().RunsOnCurrentThread() && v == 5;
        co_await SwitchToMainThread();
        done = true;
    };
    Start(flow(), nullptr);
    ASSERT_TRUE(StepUntil(done));
    EXPECT_TRUE(resumedOnPool.load());
}

TEST_F(AsyncTest, ErrorReachesTheAwaitingCoroutine) {
    auto failing = []() -> Task<int> {
        co_await SwitchToThreadPool();
        throw std::runtime_error("boom");
    };
    std::atomic<bool> done{false};
    std::string caught;
    auto flow = [&]() -> Task<void> {
        try {
            // Thrown on the pool but rethrown at this await, so an ordinary catch around it works.
            co_await failing();
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        done = true;
    };
    Start(flow(), [](std::exception_ptr) { ADD_FAILURE() << "handled error leaked to the start handler"; });
    ASSERT_TRUE(StepUntil(done));
    EXPECT_EQ(caught, "boom");
}

TEST_F(AsyncTest, ErrorOfAStartedTaskGoesToItsHandlerOnly) {
    std::atomic<int> handled{0};
    std::string message;
    auto failing = []() -> Task<void> {
        co_await SwitchToThreadPool();
        throw std::runtime_error("lost");
    };
    Start(failing(), [&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            message = ex.what();
        }
        // Counted up after message is written, so whoever sees 1 also sees the text, whichever
        // thread the handler runs on.
        handled++;
    });
    // A sibling keeps running undisturbed.
    std::atomic<bool> siblingDone{false};
    auto sibling = [&]() -> Task<void> {
        co_await NextFrame();
        siblingDone = true;
    };
    Start(sibling(), nullptr);
    // Waits for both, since the failing task and its sibling finish independently of each other.
    ASSERT_TRUE(engine.StepUntil([&] { return handled.load() == 1 && siblingDone.load(); }));
    EXPECT_EQ(message, "lost");
    EXPECT_EQ(handled.load(), 1);
}

TEST_F(AsyncTest, WaitForSecondsRunsOnFrameTimeNotRealTime) {
    // Plain variables are enough, because this flow does not go to the pool.
    bool done = false;
    double finishedAt = -1;
    auto flow = [&]() -> Task<void> {
        co_await WaitForSeconds(150);
        finishedAt = engine.Time();
        done = true;
    };
    const auto realStart = std::chrono::steady_clock::now();
    Start(flow(), nullptr);
    // 149.5 seconds of one-second frames, then the half-second that completes it.
    for (int i = 0; i < 149; ++i) engine.Step(1.0);
    engine.Step(0.5);
    EXPECT_FALSE(done);
    engine.Step(0.5);
    EXPECT_TRUE(done);
    // Whole and half seconds have exact binary forms, so the frame times add up to 150 without
    // rounding.
    EXPECT_DOUBLE_EQ(finishedAt, 150.0);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(10));
}

TEST_F(AsyncTest, WaitForSecondsAddsUpSixtiethsExactly) {
    bool done = false;
    auto flow = [&]() -> Task<void> {
        co_await WaitForSeconds(1.0);
        done = true;
    };
    Start(flow(), nullptr);
    // 1/60 has no exact binary form, so sixty additions can miss 1.0 by a rounding error. The wait
    // must still end on frame 60, neither one earlier nor one later.
    for (int i = 0; i < 59; ++i) engine.Step(1.0 / 60.0);
    EXPECT_FALSE(done);
    engine.Step(1.0 / 60.0);
    EXPECT_TRUE(done);
}

TEST_F(AsyncTest, NextFrameResumesExactlyOneFrameLater) {
    std::vector<uint64_t> frames;
    auto flow = [&]() -> Task<void> {
        for (int i = 0; i < 3; ++i) {
            co_await NextFrame();
            frames.push_back(engine.FrameCount());
        }
    };
    engine.Step(0.016);  // frame 1
    Start(flow(), nullptr);
    // Five steps for three awaits: the flow starts in frame 1 and resumes in 2, 3 and 4, while
    // frames 5 and 6 must add nothing.
    for (int i = 0; i < 5; ++i) engine.Step(0.016);
    EXPECT_EQ(frames, (std::vector<uint64_t>{2, 3, 4}));
}

TEST_F(AsyncTest, VirtualDelayRecordsPacingWithoutWaiting) {
    auto flow = [&]() -> Task<int> {
        co_await SwitchToThreadPool();
        // Each delay is recorded and moves the virtual clock on, so it ends at 4 + 8 + 16 = 28
        // seconds.
        for (double s : {4.0, 8.0, 16.0}) co_await clock->Delay(s);
        co_return 1;
    };
    const auto realStart = std::chrono::steady_clock::now();
    // No frame is stepped here, so the delays must complete without the engine's loop.
    EXPECT_EQ(SyncWait(flow()), 1);
    EXPECT_EQ(clock->Delays(), (std::vector<double>{4.0, 8.0, 16.0}));
    EXPECT_DOUBLE_EQ(clock->MonotonicSeconds(), 28.0);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(5));
}

TEST(AsyncRealClock, DelayResumesOnTheExecutorItWasAwaitedOn) {
    RealClock clock;
    // There is no engine in this test, so it sets up its own context, which must exist before the
    // flow switches threads.
    AsyncContext ctx(2);
    auto flow = [&]() -> Task<bool> {
        co_await SwitchToThreadPool();
        co_await clock.Delay(0.01);
        co_return ctx.Pool().RunsOnCurrentThread();
    };
    EXPECT_TRUE(SyncWait(flow()));
}

TEST(AsyncSyncWait, RethrowsAndWorksOnTheMainThread) {
    AsyncContext ctx(2);
    auto ok = []() -> Task<int> {
        co_await SwitchToThreadPool();
        // SyncWait is holding the main thread at this point, so it has to run main-thread
        // continuations itself; otherwise this hop would never complete.
        co_await SwitchToMainThread();
        co_return 3;
    };
    EXPECT_EQ(SyncWait(ok()), 3);
    auto bad = []() -> Task<void> {
        co_await SwitchToThreadPool();
        throw std::logic_error("bad");
    };
    EXPECT_THROW(SyncWait(bad()), std::logic_error);
}

// Many tasks hopping between the main thread and the pool, each touching main-only and pool-side state in turn.
TEST_F(AsyncTest, HoppingStressIsOrderlyAndRaceFree) {
    constexpr int kTasks = 64;
    constexpr int kHops = 20;
    int mainSideCounter = 0;  // touched only on the main thread
    std::atomic<int> poolSideCounter{0};
    std::atomic<int> finished{0};
    auto hopper = [&]() -> Task<void> {
        for (int i = 0; i < kHops; ++i) {
            co_await SwitchToThreadPool();
            // Relaxed order is enough for a plain count, since the later increment of finished
            // makes the counts visible before they are checked.
            poolSideCounter.fetch_add(1, std::memory_order_relaxed);
            co_await SwitchToMainThread();
            // Not atomic: if a hop resumed on another thread, increments could be lost and the
            // total would miss 64 * 20 = 1280.
            ++mainSideCounter;
        }
        finished.fetch_add(1);
    };
    // All tasks share one closure, but each call has its own coroutine frame and its own i. The
    // wait below covers all 64, so the closure outlives them.
    for (int i = 0; i < kTasks; ++i) Start(hopper(), nullptr);
    ASSERT_TRUE(engine.StepUntil([&] { return finished.load() == kTasks; }, 1.0 / 60.0, 20000));
    EXPECT_EQ(mainSideCounter, kTasks * kHops);
    EXPECT_EQ(poolSideCounter.load(), kTasks * kHops);
}

TEST(AsyncCancellation, TokensSeeTheirSource) {
    CancellationSource source;
    // Taken before the cancel, so it must follow the source's state and not hold a snapshot.
    CancellationToken token = source.Token();
    // A default token belongs to no source, so it cannot be cancelled.
    CancellationToken none;
    EXPECT_FALSE(token.IsCancelled());
    source.Cancel();
    EXPECT_TRUE(token.IsCancelled());
    EXPECT_THROW(token.ThrowIfCancelled(), OperationCancelled);
    EXPECT_FALSE(none.IsCancelled());
    EXPECT_FALSE(none.CanBeCancelled());
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// GCC 12 destroys closure and aggregate temporaries of a co_await expression twice; the code base names them
// before awaiting. This pins the safe form, so a compiler or library change that breaks it shows up here.
struct Counted {
    // Number of instances alive. Every constructor, the move included, adds one and the destructor
    // takes one off, so destroying an object twice makes the count too low.
    static inline int live = 0;
    Counted() { ++live; }
    Counted(const Counted&) { ++live; }
    Counted(Counted&&) noexcept { ++live; }
    ~Counted() { --live; }
};

TEST(AsyncCompilerGuard, NamedCallbacksPassedIntoAwaitedTasksAreDestroyedOnce) {
    AsyncContext ctx(1);
    auto take = [](std::function<int()> f) -> Task<int> {
        co_await SwitchToThreadPool();
        co_return f();
    };
    auto body = [&]() -> Task<int> {
        Counted probe;
        std::function<int()> callback = [probe] { return 7; };
        // Passing the named callback by value copies the probe inside it again. Those copies must
        // be gone when this statement ends, because the next one reads the count.
        int v = co_await take(callback);
        co_return v + Counted::live;
    };
    EXPECT_EQ(SyncWait(body()), 7 + 2);  // the probe and the callback's copy
    // Zero once the coroutine frames are gone: a positive count would mean a leak, a negative one
    // a double destruction.
    EXPECT_EQ(Counted::live, 0);
}

}  // namespace
}  // namespace host
