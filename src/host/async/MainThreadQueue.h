#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "host/async/Executor.h"

namespace host {

// Work for the main thread, drained once per frame. Anything posted while a drain runs waits for the next one,
// so a continuation never runs inside the frame that queued it.
class MainThreadQueue final : public IExecutor {
public:
    MainThreadQueue();
    ~MainThreadQueue() override;

    void Post(Work work) override;
    using IExecutor::Post;
    bool RunsOnCurrentThread() const override { return std::this_thread::get_id() == mainThread_; }
    bool ResumesInline() const override { return false; }

    // Runs what was queued before the call. Returns how many items ran.
    size_t Drain();
    // Blocks until something is queued or the timeout passes (used by SyncWait on the main thread).
    void WaitForWork(std::chrono::milliseconds timeout);
    size_t Pending() const;
    // Frees queued work without running it.
    void DiscardAll();
    // The thread that owns this queue (the one that created it, unless re-bound).
    void BindToCurrentThread() { mainThread_ = std::this_thread::get_id(); }

    // ---- Sleeping while nothing is due ----
    // The frame loop marks the main thread asleep before it waits (for events or the next timer); the first post
    // or Wake() after that ends the sleep at once: it notifies WaitWhileIdle and calls the wake hook (the window's
    // loop waits in SDL's event queue, so its hook pushes an event there). Returns false, and does not sleep,
    // when work is already queued.
    bool BeginIdle();
    void EndIdle();
    // Blocks while the main thread is marked asleep, up to the timeout.
    void WaitWhileIdle(std::chrono::duration<double> timeout);
    // Ends a sleep without queuing work (a timer or frame waiter added from another thread).
    void Wake();
    // Called at most once per sleep, under the queue's lock, from whatever thread posts: keep it short and
    // thread-safe, and never post from it.
    void SetWakeHook(std::function<void()> hook);

private:
    void WakeLocked();

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::vector<Work> queue_;
    bool idle_ = false;
    std::function<void()> wakeHook_;
    std::vector<Work> draining_;
    std::thread::id mainThread_;
};

}  // namespace host
