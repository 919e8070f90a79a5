#include "host/async/MainThreadQueue.h"

namespace host {

MainThreadQueue::MainThreadQueue() : mainThread_(std::this_thread::get_id()) {}

MainThreadQueue::~MainThreadQueue() { DiscardAll(); }

void MainThreadQueue::Post(Work work) {
    // Notify under the lock, for the same reason as the pool: the queue may be gone right after.
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    posted_.notify_one();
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

}  // namespace host
