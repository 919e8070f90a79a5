#include "host/async/ThreadPool.h"

#include <algorithm>

namespace host {

namespace {
thread_local const ThreadPool* tlPool = nullptr;
}

unsigned ThreadPool::DefaultThreadCount() {
    return std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
}

ThreadPool::ThreadPool(unsigned threads) {
    workers_.reserve(threads);
    for (unsigned i = 0; i < std::max(threads, 1u); ++i) {
        workers_.emplace_back([this] { WorkerLoop(); });
    }
}

ThreadPool::~ThreadPool() { Shutdown(); }

void ThreadPool::Post(Work work) {
    // Notify under the lock: the moment the work is visible it may run and let the pool be destroyed,
    // so the condition variable must not be touched after the lock is released.
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    wake_.notify_one();
}

bool ThreadPool::RunsOnCurrentThread() const { return tlPool == this; }

void ThreadPool::Shutdown() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && workers_.empty()) return;
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) {
        if (t.joinable()) t.join();
    }
    workers_.clear();
}

void ThreadPool::WorkerLoop() {
    tlPool = this;
    detail::SetThreadExecutor(this);
    for (;;) {
        Work work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) break;  // stopping and nothing left to run
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work.Run();
    }
    detail::SetThreadExecutor(nullptr);
    tlPool = nullptr;
}

}  // namespace host
