/*
 * Runs coroutine routines on an engine driven by a virtual clock and checks when they advance,
 * where their errors go and when their frames are freed. A test hands a routine to an owner
 * through StartRoutine, then moves time with engine.Step and reads counters that the routine
 * bodies raise. Those counters must outlive the frames, since a frame can be destroyed after its
 * owner is gone and its Sentinel still writes through a reference.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "host/async/Awaiters.h"
#include "host/async/Routine.h"
#include "host/async/Start.h"
#include "host/engine/Engine.h"

namespace host {
namespace {

// Counts its own destruction, so a test can tell that a routine's frame was freed.
struct Sentinel {
    explicit Sentinel(int& destroyed) : destroyed_(destroyed) {}
    ~Sentinel() { ++destroyed_; }
    int& destroyed_;
};

class Screen : public RoutineOwner {
public:
    std::string lastError;

    Routine Steps(int& progress) {
        for (int i = 0; i < 3; ++i) {
            co_await NextFrame();
            ++progress;
        }
    }
    Routine Failing() {
        co_await NextFrame();
        throw std::runtime_error("step failed");
    }

protected:
    void OnRoutineError(std::exception_ptr e) override {
        try {
            // An exception_ptr gives no direct access to what it holds, so it is rethrown here to
            // read the message.
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            lastError = ex.what();
        }
    }

};

class RoutineTest : public ::testing::Test {
protected:
    Engine engine{std::make_shared<VirtualClock>()};
};

TEST_F(RoutineTest, RunsStepwiseWhileItsOwnerLives) {
    Screen screen;
    int progress = 0;
    // The body suspends before its first increment, so starting it leaves progress at 0 and step i
    // brings it to i.
    screen.StartRoutine(screen.Steps(progress));
    EXPECT_EQ(progress, 0);
    for (int i = 1; i <= 3; ++i) {
        engine.Step(0.016);
        EXPECT_EQ(progress, i);
    }
}

// A separate holder for counters, so the assertions can read them after the owner is gone.
struct Counters {
    int resumed = 0;
    int destroyed = 0;
};

class CountingScreen : public RoutineOwner {
public:
    explicit CountingScreen(Counters& c) : c_(c) {}
    Routine WaitFrame() {
        // Lives in the coroutine frame, so it counts both a body that ran to its end and a frame
        // destroyed while suspended.
        Sentinel s(c_.destroyed);
        co_await NextFrame();
        ++c_.resumed;
    }
    Routine WaitTimer(double seconds) {
        Sentinel s(c_.destroyed);
        co_await WaitForSeconds(seconds);
        ++c_.resumed;
    }
    Routine WaitBackground(std::atomic<bool>& release) {
        Sentinel s(c_.destroyed);
        co_await Slow(release);
        ++c_.resumed;
    }

private:
    static Task<void> Slow(std::atomic<bool>& release) {
        // From here on the loop spins on a pool thread while the test thread sets the flag, which
        // is why release is atomic.
        co_await SwitchToThreadPool();
        while (!release.load()) std::this_thread::yield();
    }
    Counters& c_;
};

TEST_F(RoutineTest, NeverResumesAfterItsOwnerIsDestroyedAndFreesItsFrame) {
    enum class Wait { Frame, Timer, Background };
    for (Wait w : {Wait::Frame, Wait::Timer, Wait::Background}) {
        SCOPED_TRACE(static_cast<int>(w));
        Counters c;
        std::atomic<bool> release{false};
        auto screen = std::make_unique<CountingScreen>(c);
        switch (w) {
            case Wait::Frame: screen->StartRoutine(screen->WaitFrame()); break;
            // 150 seconds lies within the Step(200) below, so a timer that outlived its owner
            // would fire there and raise resumed.
            case Wait::Timer: screen->StartRoutine(screen->WaitTimer(150)); break;
            case Wait::Background: screen->StartRoutine(screen->WaitBackground(release)); break;
        }
        screen.reset();
        engine.Step(0.016);
        if (w == Wait::Background) {
            // The work in flight cannot be torn down under its feet; it finishes, and then the frame goes.
            EXPECT_EQ(c.destroyed, 0);
            release = true;
            // The loop ends on another thread at an unknown moment, so the engine is stepped
            // repeatedly until the Sentinel has run.
            ASSERT_TRUE(engine.StepUntil([&] { return c.destroyed == 1; }, 0.016, 5000));
        }
        EXPECT_EQ(c.destroyed, 1) << "routine frame leaked";
        engine.Step(200);
        EXPECT_EQ(c.resumed, 0);
        EXPECT_EQ(engine.Async().PendingTimers(), 0u);
    }
}

TEST_F(RoutineTest, StopAllRoutinesStopsOnlyTheOnesStartedSoFar) {
    Counters c;
    CountingScreen screen(c);
    screen.StartRoutine(screen.WaitFrame());
    screen.StopAllRoutines();
    screen.StartRoutine(screen.WaitFrame());
    engine.Step(0.016);
    EXPECT_EQ(c.resumed, 1);
    // One frame was freed by the stop, the other by running to its end.
    EXPECT_EQ(c.destroyed, 2);
}

TEST_F(RoutineTest, ErrorGoesToTheOwner) {
    Screen screen;
    screen.StartRoutine(screen.Failing());
    engine.Step(0.016);
    EXPECT_EQ(screen.lastError, "step failed");
}

TEST(RoutineShutdown, ContextGoingAwayFreesSuspendedRoutinesAndStarts) {
    Counters c;
    auto owner = std::make_unique<CountingScreen>(c);
    {
        Engine engine{std::make_shared<VirtualClock>()};
        owner->StartRoutine(owner->WaitTimer(1000));
        // The counter is a parameter and not a capture: parameters are kept in the coroutine
        // frame, while captures stay in the closure, which is destroyed before the engine.
        auto detached = [](int& destroyed) -> Task<void> {
            Sentinel s(destroyed);
            co_await WaitForSeconds(1000);
        };
        Start(detached(c.destroyed), nullptr);
        engine.Step(0.016);
    }
    EXPECT_EQ(c.destroyed, 2);
    EXPECT_EQ(c.resumed, 0);
}

}  // namespace
}  // namespace host
