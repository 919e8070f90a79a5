#pragma once

#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

namespace host {

// Shared by every routine of one owner. The owner flips it when it goes away; work that would resume one of
// its routines destroys the routine's frame instead.
struct RoutineGuard {
    std::atomic<bool> stopped{false};
};

// One unit of queued work: a coroutine to resume, or a plain closure.
struct Work {
    std::coroutine_handle<> handle;
    std::shared_ptr<RoutineGuard> guard;
    std::function<void()> fn;

    void Run();
    // Frees what this work holds without running it (shutdown, stopped routines).
    void Discard();
    bool Stopped() const { return guard && guard->stopped.load(std::memory_order_acquire); }
};

class IExecutor {
public:
    virtual ~IExecutor() = default;
    virtual void Post(Work work) = 0;
    // True when the calling thread is one of this executor's own threads.
    virtual bool RunsOnCurrentThread() const = 0;
    // The main-thread queue always defers to a later drain; a pool may resume inline on its own threads.
    virtual bool ResumesInline() const = 0;

    void Post(std::coroutine_handle<> h, std::shared_ptr<RoutineGuard> guard = {}) {
        Post(Work{h, std::move(guard), {}});
    }
    void Post(std::function<void()> fn) { Post(Work{{}, {}, std::move(fn)}); }
};

// The executor the calling code runs on: the main-thread queue on the main thread, the pool on a pool thread,
// null on any other thread (continuations then run inline where the awaited work finished).
IExecutor* CurrentExecutor();

namespace detail {
void SetThreadExecutor(IExecutor* executor);
IExecutor* ThreadExecutor();
}  // namespace detail

}  // namespace host
