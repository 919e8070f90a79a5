#pragma once

#include <condition_variable>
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

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::vector<Work> queue_;
    std::vector<Work> draining_;
    std::thread::id mainThread_;
};

}  // namespace host
