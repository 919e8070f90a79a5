#pragma once

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include "host/async/MainThreadQueue.h"
#include "host/async/ThreadPool.h"

namespace host {

// Something that resumes coroutines from a thread of its own (a transport's network thread). A context that ends
// frees the coroutines still suspended; first it has every such source let go of the handles it holds, so that no
// handle outlives its frame. After Abandon returns the source resumes nothing, now or later.
class IResumeSource {
public:
    virtual ~IResumeSource() = default;
    virtual void Abandon() = 0;
};

// The executors and frame-driven waits of one app (or one test). Created on the thread that will run the frames;
// while it lives it is AsyncContext::Current(). The Engine owns one.
class AsyncContext {
public:
    explicit AsyncContext(unsigned poolThreads = ThreadPool::DefaultThreadCount());
    ~AsyncContext();
    AsyncContext(const AsyncContext&) = delete;
    AsyncContext& operator=(const AsyncContext&) = delete;

    static AsyncContext* Current();

    MainThreadQueue& MainQueue() { return mainQueue_; }
    ThreadPool& Pool() { return pool_; }
    bool IsMainThread() const { return mainQueue_.RunsOnCurrentThread(); }

    // Frame time: advanced by frames and by the loop's sleeps (which frame deltas leave out), so tests step it on
    // a virtual clock. A count of time in an Update must read this, not sum the deltas.
    double EngineTime() const { return engineTime_.load(std::memory_order_acquire); }
    // The current context's engine time; 0 without one.
    static double CurrentEngineTime() {
        const AsyncContext* context = Current();
        return context ? context->EngineTime() : 0.0;
    }
    uint64_t FrameCount() const { return frameCount_.load(std::memory_order_acquire); }

    // The frame loop's steps, in the order a frame runs them.
    void BeginFrame(double deltaSeconds);
    size_t DrainMainQueue() { return mainQueue_.Drain(); }
    // Resumes what waited for this frame (NextFrame, PollNextFrame) and the timers that are due (WaitForSeconds).
    // Returns how many ran, the pollers left out.
    size_t RunFrameWaiters();

    // A waiter that `keepsAwake` makes the next frame come; one that does not waits for whatever frame comes next
    // and lets the loop sleep until then (a routine that only watches for what input or a post brings).
    void AddNextFrameWaiter(Work work, bool keepsAwake = true);
    void AddTimer(double seconds, Work work);
    size_t PendingTimers() const;
    // Waiters that keep the loop awake.
    bool HasNextFrameWaiters() const;
    // Frame time at which the earliest timer is due, if any.
    std::optional<double> NextTimerDue() const;
    // Frame time moves on without a frame: the loop slept that long with nothing to do.
    void AdvanceTime(double seconds);

    // Coroutines that own themselves (routines, fire-and-forget starts) register here, so that a context that
    // goes away with some of them still suspended can free them.
    void RegisterRoot(std::coroutine_handle<> root);
    void UnregisterRoot(std::coroutine_handle<> root);

    // Told to let go before anything is freed at the context's end; held weakly, so a source may go first.
    void AddResumeSource(std::weak_ptr<IResumeSource> source);

    // Where failures nobody waits for go (a routine's error): the app's log once the engine sets it, standard
    // error before that. Set it on the main thread before the first frame.
    void SetErrorReport(std::function<void(const std::string&)> report) { errorReport_ = std::move(report); }
    void ReportError(const std::string& message) const;

private:
    struct Timer {
        double due;
        uint64_t order;
        Work work;
    };

    MainThreadQueue mainQueue_;
    ThreadPool pool_;
    AsyncContext* previous_;

    std::atomic<double> engineTime_{0.0};
    std::atomic<uint64_t> frameCount_{0};

    mutable std::mutex waitersMutex_;
    std::vector<Work> nextFrame_;
    std::vector<Work> nextFramePollers_;
    std::vector<Timer> timers_;
    uint64_t timerOrder_ = 0;

    std::mutex rootsMutex_;
    std::unordered_set<void*> roots_;
    bool shuttingDown_ = false;

    std::function<void(const std::string&)> errorReport_;

    std::mutex sourcesMutex_;
    std::vector<std::weak_ptr<IResumeSource>> sources_;
};

}  // namespace host
