#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>
#include <variant>

#include "host/async/Executor.h"

namespace host {

template <class T = void>
class Task;

namespace detail {

// Where a finished task hands control back: the awaiting coroutine and the executor it was on.
struct Continuation {
    std::coroutine_handle<> handle;
    IExecutor* executor = nullptr;
    std::shared_ptr<RoutineGuard> guard;
};

struct TaskFinalAwaiter {
    bool await_ready() const noexcept { return false; }

    template <class Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> finished) noexcept {
        // Copy out before handing over: once the continuation is posted, another thread may resume it and
        // destroy this frame (and this awaiter with it) while we are still here.
        Continuation next = std::move(finished.promise().continuation);
        if (!next.handle) return std::noop_coroutine();
        IExecutor* exec = next.executor;
        if (exec == nullptr || (exec->ResumesInline() && exec->RunsOnCurrentThread())) {
            if (next.guard && next.guard->stopped.load(std::memory_order_acquire)) {
                next.handle.destroy();
                return std::noop_coroutine();
            }
            return next.handle;
        }
        exec->Post(Work{next.handle, std::move(next.guard), {}});
        return std::noop_coroutine();
    }

    void await_resume() const noexcept {}
};

class TaskPromiseBase {
public:
    std::suspend_always initial_suspend() const noexcept { return {}; }
    TaskFinalAwaiter final_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { error_ = std::current_exception(); }

    Continuation continuation;

protected:
    void RethrowIfFailed() const {
        if (error_) std::rethrow_exception(error_);
    }
    std::exception_ptr error_;
};

template <class T>
class TaskPromise final : public TaskPromiseBase {
public:
    Task<T> get_return_object() noexcept;

    template <class U>
    void return_value(U&& value) noexcept(std::is_nothrow_constructible_v<T, U&&>) {
        value_.template emplace<1>(std::forward<U>(value));
    }

    T TakeResult() {
        RethrowIfFailed();
        return std::move(std::get<1>(value_));
    }

private:
    std::variant<std::monostate, T> value_;
};

template <>
class TaskPromise<void> final : public TaskPromiseBase {
public:
    Task<void> get_return_object() noexcept;
    void return_void() const noexcept {}
    void TakeResult() const { RethrowIfFailed(); }
};

}  // namespace detail

// A lazy, move-only coroutine. Awaiting it starts it; when it completes, the awaiter resumes on the executor it
// was on when it awaited (the main thread at its next queue drain, the pool on the pool).
template <class T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) noexcept : handle_(h) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    bool Valid() const noexcept { return static_cast<bool>(handle_); }
    bool Done() const noexcept { return handle_ && handle_.done(); }

    class Awaiter {
    public:
        explicit Awaiter(Handle h) noexcept : handle_(h) {}

        bool await_ready() const noexcept { return !handle_ || handle_.done(); }

        std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
            auto& c = handle_.promise().continuation;
            c.handle = awaiting;
            c.executor = resumeInline_ ? nullptr : CurrentExecutor();
            c.guard = std::move(guard_);
            return handle_;
        }

        T await_resume() { return handle_.promise().TakeResult(); }

        // Used by routines: resuming a stopped routine destroys it instead.
        void SetGuard(std::shared_ptr<RoutineGuard> guard) noexcept { guard_ = std::move(guard); }
        // Used by wrappers that don't care where they resume (fire-and-forget, blocking waits).
        void ResumeInline() noexcept { resumeInline_ = true; }

    private:
        Handle handle_;
        std::shared_ptr<RoutineGuard> guard_;
        bool resumeInline_ = false;
    };

    Awaiter operator co_await() const& noexcept { return Awaiter{handle_}; }
    Awaiter operator co_await() const&& noexcept { return Awaiter{handle_}; }

private:
    void Reset() noexcept {
        if (handle_) std::exchange(handle_, {}).destroy();
    }

    Handle handle_;
};

namespace detail {
template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
    return Task<T>{std::coroutine_handle<TaskPromise<T>>::from_promise(*this)};
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    return Task<void>{std::coroutine_handle<TaskPromise<void>>::from_promise(*this)};
}
}  // namespace detail

// A task that is already finished with the given value.
template <class T>
Task<std::decay_t<T>> FromResult(T value) {
    co_return value;
}

}  // namespace host
