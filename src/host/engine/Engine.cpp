#include "host/engine/Engine.h"

#include <algorithm>
#include <thread>

namespace host {

Engine::Engine(std::shared_ptr<IClock> clock, std::shared_ptr<Log> log, Options options)
    : clock_(std::move(clock)),
      log_(std::move(log)),
      options_(options),
      async_(std::make_unique<AsyncContext>(options.poolThreads)) {
    if (log_) async_->SetErrorReport([log = log_.get()](const std::string& message) { log->Error(message); });
    SetIdleWait({});
}

// Ends the context while the clock, log and stages still exist, because its pool finishes queued
// work on the way down.
Engine::~Engine() { async_.reset(); }

int Engine::AddStage(FrameStage stage, StageFn fn) {
    int id = nextStageId_++;
    stages_.push_back(StageEntry{id, stage, std::move(fn)});
    return id;
}

void Engine::RemoveStage(int id) {
    std::erase_if(stages_, [&](const StageEntry& e) { return e.id == id; });
}

void Engine::RunStage(FrameStage stage, double dt) {
    // Copy the callbacks: a stage may add or remove stages while it runs.
    std::vector<StageFn> fns;
    for (const auto& e : stages_) {
        if (e.stage == stage) fns.push_back(e.fn);
    }
    // A stage removed by an earlier callback still runs this once; an added one waits for the next
    // pass.
    for (auto& fn : fns) fn(dt);
}

void Engine::Step(double deltaSeconds) {
    lastDelta_ = deltaSeconds;
    nextFrameRequested_ = false;
    async_->BeginFrame(deltaSeconds);
    RunStage(FrameStage::Input, deltaSeconds);
    const size_t drained = async_->DrainMainQueue();
    RunStage(FrameStage::Update, deltaSeconds);
    const size_t resumed = async_->RunFrameWaiters();
    RunStage(FrameStage::Late, deltaSeconds);

    // Work that ran may have changed state that only the next frame's updates show.
    const bool busy = nextFrameRequested_ || drained > 0 || resumed > 0 || async_->HasNextFrameWaiters() ||
                      async_->MainQueue().Pending() > 0;
    quietFrames_ = busy ? 0 : quietFrames_ + 1;
}

bool Engine::StepUntil(const std::function<bool()>& done, double deltaSeconds, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Step(deltaSeconds);
        // Background work (HTTP, the pool) finishes in real time; give it a moment without spinning hot.
        if (async_->MainQueue().Pending() == 0) async_->MainQueue().WaitForWork(std::chrono::milliseconds(1));
    }
    // The last Step may have met the condition; with maxFrames 0 this is the only check.
    return done();
}

void Engine::SetIdleWait(IdleWait wait) {
    if (wait) {
        idleWait_ = std::move(wait);
        return;
    }
    idleWait_ = [this](double seconds) {
        async_->MainQueue().WaitWhileIdle(std::chrono::duration<double>(seconds));
    };
}

void Engine::SetTargetFps(double fps) {
    if (fps > 0.0) options_.targetFps = fps;
}

double Engine::IdleBudget() const {
    if (quietFrames_ < QUIET_FRAMES_BEFORE_SLEEP) return 0.0;
    double budget = options_.maxIdleSeconds;
    if (std::optional<double> due = async_->NextTimerDue()) budget = std::min(budget, *due - Time());
    return std::max(0.0, budget);
}

double Engine::SleepUntilWoken(double seconds) {
    // Marked asleep first, then the wait: a post in between ends the wait at once instead of being missed.
    if (!async_->MainQueue().BeginIdle()) return 0.0;
    const double start = clock_->MonotonicSeconds();
    idleWait_(seconds);
    async_->MainQueue().EndIdle();
    ++idleWaits_;
    return std::max(0.0, clock_->MonotonicSeconds() - start);
}

void Engine::Run() {
    double last = clock_->MonotonicSeconds();
    while (!quit_) {
        const double frameSeconds = 1.0 / std::max(1.0, options_.targetFps);
        const double now = clock_->MonotonicSeconds();
        const double dt = std::clamp(now - last, 0.0, options_.maxDeltaSeconds);
        last = now;
        Step(dt);
        if (quit_) break;

        const double spent = clock_->MonotonicSeconds() - now;
        const double budget = IdleBudget();
        if (budget > frameSeconds - spent) {
            // Timers run on frame time, so the sleep counts towards it; the next frame's own delta leaves it out,
            // so nothing animates by the length of a sleep.
            const double slept = SleepUntilWoken(budget);
            async_->AdvanceTime(slept);
            last += slept;
            continue;
        }
        if (spent < frameSeconds) {
            std::this_thread::sleep_for(std::chrono::duration<double>(frameSeconds - spent));
        }
    }
}

}  // namespace host
