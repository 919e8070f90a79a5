#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/async/AsyncContext.h"
#include "host/platform/Clock.h"
#include "host/platform/Log.h"

namespace host {

// The parts of a frame, in the order they run.
enum class FrameStage {
    Input,   // poll and dispatch input
    Update,  // per-frame updates of behaviours (after this frame's queued continuations)
    Late,    // layout, drawing, deferred destruction (after routines waiting for this frame)
};

// The frame loop. A frame: input, then the continuations queued for this frame, then updates, then the
// routines waiting for this frame (and timers that are due), then layout and drawing.
//
// The real-time loop runs frames at the display's rate only while something is going on; once frames have
// nothing to do it sleeps until an event, work posted to the main thread, or the next timer.
class Engine {
public:
    struct Options {
        unsigned poolThreads = ThreadPool::DefaultThreadCount();
        // Longest delta a real frame may report, so a stall (debugger, suspend) doesn't fire every timer at once.
        double maxDeltaSeconds = 0.25;
        // The display's refresh: the real loop never runs frames faster.
        double targetFps = 60.0;
        // Longest sleep with nothing due, so a wake that never comes costs a late frame rather than a hang.
        double maxIdleSeconds = 1.0;
    };
    // Frames in a row with nothing going on before the loop sleeps: a change seen by one frame's updates may
    // show only in the next.
    static constexpr int QUIET_FRAMES_BEFORE_SLEEP = 2;

    Engine(std::shared_ptr<IClock> clock, std::shared_ptr<Log> log, Options options);
    explicit Engine(std::shared_ptr<IClock> clock = std::make_shared<RealClock>(),
                    std::shared_ptr<Log> log = std::make_shared<Log>())
        : Engine(std::move(clock), std::move(log), Options{}) {}
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    using StageFn = std::function<void(double deltaSeconds)>;
    // Callbacks of one stage run in the order they were added. Returns an id for RemoveStage.
    int AddStage(FrameStage stage, StageFn fn);
    void RemoveStage(int id);

    // One frame with the given delta (headless runs and tests step the virtual clock this way).
    void Step(double deltaSeconds);
    // Steps frames of the given delta until the predicate holds or maxFrames ran. Returns whether it held.
    bool StepUntil(const std::function<bool()>& done, double deltaSeconds = 1.0 / 60.0, int maxFrames = 100000);
    // Real-time loop until Quit().
    void Run();
    void Quit() { quit_ = true; }
    bool QuitRequested() const { return quit_; }

    // Called by a stage when this frame did something that wants the next frame soon: input handled, something
    // drawn, an animation or a scroll in motion.
    void RequestNextFrame() { nextFrameRequested_ = true; }
    // Whether the last frame had nothing going on: no request, no queued work run or left, no routine waiting
    // for the next frame, no timer run.
    bool LastFrameWasQuiet() const { return quietFrames_ > 0; }

    // How the real loop sleeps: at most the given seconds, returning early once woken (the main queue's wake
    // hook must reach it). The default waits on the main queue; a window waits in its event queue instead.
    using IdleWait = std::function<void(double seconds)>;
    void SetIdleWait(IdleWait wait);
    void SetTargetFps(double fps);
    double TargetFps() const { return options_.targetFps; }
    // Sleeps the real loop took.
    uint64_t IdleWaits() const { return idleWaits_; }

    AsyncContext& Async() { return *async_; }
    IClock& Clock() { return *clock_; }
    std::shared_ptr<IClock> ClockPtr() const { return clock_; }
    Log& GetLog() { return *log_; }
    std::shared_ptr<Log> LogPtr() const { return log_; }
    double Time() const { return async_->EngineTime(); }
    uint64_t FrameCount() const { return async_->FrameCount(); }
    double LastDelta() const { return lastDelta_; }

private:
    struct StageEntry {
        int id;
        FrameStage stage;
        StageFn fn;
    };
    void RunStage(FrameStage stage, double dt);
    // Seconds the loop may sleep after the last frame, or 0 when the next frame is due at once.
    double IdleBudget() const;
    // Sleeps up to the budget; returns the seconds actually slept.
    double SleepUntilWoken(double seconds);

    std::shared_ptr<IClock> clock_;
    std::shared_ptr<Log> log_;
    Options options_;
    std::unique_ptr<AsyncContext> async_;
    std::vector<StageEntry> stages_;
    int nextStageId_ = 1;
    bool quit_ = false;
    double lastDelta_ = 0.0;
    bool nextFrameRequested_ = false;
    int quietFrames_ = 0;
    IdleWait idleWait_;
    uint64_t idleWaits_ = 0;
};

}  // namespace host
