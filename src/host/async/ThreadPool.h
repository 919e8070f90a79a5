#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "host/async/Executor.h"

namespace host {

// Background workers for continuations and blocking work. The destructor finishes the queued work, then joins.
class ThreadPool final : public IExecutor {
public:
    explicit ThreadPool(unsigned threads = DefaultThreadCount());
    ~ThreadPool() override;
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void Post(Work work) override;
    using IExecutor::Post;
    bool RunsOnCurrentThread() const override;
    bool ResumesInline() const override { return true; }

    // Runs what is queued, then joins the workers.
    void Shutdown();
    size_t ThreadCount() const { return workers_.size(); }

    static unsigned DefaultThreadCount();

private:
    void WorkerLoop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Work> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace host
