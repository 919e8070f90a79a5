#include "host/async/MainThreadQueue.h"

namespace host {

MainThreadQueue::MainThreadQueue() : mainThread_(std::this_thread::get_id()) {}

MainThreadQueue::~MainThreadQueue() { DiscardAll(); }

void MainThreadQueue::Post(Work work) {
    // Notify under the lock, for the same reason as the pool: the queue may be gone right after.
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    posted_.notify_one();
    WakeLocked();
}

size_t MainThreadQueue::Drain() {
    {
        std::lock_guard lock(mutex_);
        draining_.swap(queue_);
    }
    IExecutor* previous = detail::ThreadExecutor();
    detail::SetThreadExecutor(this);
    size_t ran = 0;
    // Index loop: the vector is ours alone until the next swap, which happens only in a later Drain.
    for (size_t i = 0; i < draining_.size(); ++i) {
        draining_[i].Run();
        ++ran;
    }
    draining_.clear();
    detail::SetThreadExecutor(previous);
    return ran;
}

void MainThreadQueue::WaitForWork(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    posted_.wait_for(lock, timeout, [&] { return !queue_.empty(); });
}

size_t MainThreadQueue::Pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void MainThreadQueue::DiscardAll() {
    std::vector<Work> items;
    {
        std::lock_guard lock(mutex_);
        items.swap(queue_);
    }
    for (auto& w : items) w.Discard();
}

bool MainThreadQueue::BeginIdle() {
    // The flag and the queue share the lock: a post either sees the flag and wakes the sleeper, or lands before
    // it and keeps the loop from sleeping.
    std::lock_guard lock(mutex_);
    if (!queue_.empty()) return false;
    idle_ = true;
    return true;
}

void MainThreadQueue::EndIdle() {
    std::lock_guard lock(mutex_);
    idle_ = false;
}

void MainThreadQueue::WaitWhileIdle(std::chrono::duration<double> timeout) {
    std::unique_lock lock(mutex_);
    posted_.wait_for(lock, timeout, [&] { return !idle_ || !queue_.empty(); });
}

void MainThreadQueue::Wake() {
    std::lock_guard lock(mutex_);
    posted_.notify_all();
    WakeLocked();
}

void MainThreadQueue::SetWakeHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    wakeHook_ = std::move(hook);
}

void MainThreadQueue::WakeLocked() {
    if (!idle_) return;
    idle_ = false;
    if (wakeHook_) wakeHook_();
}

}  // namespace host
