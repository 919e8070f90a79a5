/*
 * Drives the frames of the app: each step advances frame time, then runs input stages, the
 * main-thread queue, update stages, due waiters and late stages. Run paces steps by the clock
 * until quit. StepUntil passes a fixed delta instead, until a condition holds or the frames run
 * out.
 */
#include "host/engine/Engine.h"

#include <algorithm>
#include <thread>

namespace host {

Engine::Engine(std::shared_ptr<IClock> clock, std::shared_ptr<Log> log, Options options)
    : clock_(std::move(clock)),
      log_(std::move(log)),
      options_(options),
      async_(std::make_unique<AsyncContext>(options.poolThreads)) {}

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
    async_->BeginFrame(deltaSeconds);
    RunStage(FrameStage::Input, deltaSeconds);
    async_->DrainMainQueue();
    RunStage(FrameStage::Update, deltaSeconds);
    async_->RunFrameWaiters();
    RunStage(FrameStage::Late, deltaSeconds);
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

void Engine::Run() {
    const double frameSeconds = 1.0 / std::max(1.0, options_.targetFps);
    double last = clock_->MonotonicSeconds();
    while (!quit_) {
        double now = clock_->MonotonicSeconds();
        // With a maximum of 0.1, a 3 second stall advances frame time by just 0.1.
        double dt = std::clamp(now - last, 0.0, options_.maxDeltaSeconds);
        last = now;
        Step(dt);
        double spent = clock_->MonotonicSeconds() - now;
        if (spent < frameSeconds) {
            std::this_thread::sleep_for(std::chrono::duration<double>(frameSeconds - spent));
        }
    }
}

}  // namespace host
