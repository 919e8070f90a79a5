#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>

#include "host/async/AsyncContext.h"
#include "host/async/Task.h"

namespace host {

using ErrorHandler = std::function<void(std::exception_ptr)>;

namespace detail {

// A self-owning coroutine that runs eagerly and frees itself when it ends.
struct Detached {
    struct promise_type {
        AsyncContext* context = AsyncContext::Current();

        promise_type() {
            if (context) context->RegisterRoot(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        ~promise_type() {
            if (context) context->UnregisterRoot(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        Detached get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept { std::terminate(); }

        // The wrapper has nothing left to do after the task, so it may finish wherever the task finished.
        template <class T>
        auto await_transform(Task<T>&& task) noexcept {
            auto awaiter = std::move(task).operator co_await();
            awaiter.ResumeInline();
            return awaiter;
        }
    };
};

template <class T>
Detached RunDetached(Task<T> task, ErrorHandler onError) {
    try {
        co_await std::move(task);
    } catch (...) {
        if (onError) onError(std::current_exception());
    }
}

}  // namespace detail

// Runs a task without waiting for it. It starts at once, on the calling thread, up to its first suspension.
// An error it throws goes to onError and nowhere else.
template <class T>
void Start(Task<T> task, ErrorHandler onError) {
    detail::RunDetached(std::move(task), std::move(onError));
}

namespace detail {

struct SyncWaitState {
    std::mutex mutex;
    std::condition_variable cv;
    std::atomic<bool> done{false};
    std::exception_ptr error;
    // Set when the waiter pumps the main-thread queue: the signal then also wakes that queue.
    MainThreadQueue* pumped = nullptr;
};

// Owned by SyncWait's stack frame, so it needs no registration with the context and outlives nothing.
struct SyncWaitTask {
    struct promise_type {
        SyncWaitState* state = nullptr;
        SyncWaitTask get_return_object() noexcept {
            return SyncWaitTask{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        auto final_suspend() const noexcept {
            struct Signal {
                bool await_ready() const noexcept { return false; }
                void await_suspend(std::coroutine_handle<promise_type> h) const noexcept {
                    SyncWaitState* s = h.promise().state;
                    // Everything under the lock: once it is released the waiter may destroy the state and
                    // this frame.
                    std::lock_guard lock(s->mutex);
                    s->done.store(true, std::memory_order_release);
                    s->cv.notify_all();
                    if (s->pumped) s->pumped->Post([] {});
                }
                void await_resume() const noexcept {}
            };
            return Signal{};
        }
        void return_void() const noexcept {}
        void unhandled_exception() noexcept { state->error = std::current_exception(); }

        template <class T>
        auto await_transform(Task<T>&& task) noexcept {
            auto awaiter = std::move(task).operator co_await();
            awaiter.ResumeInline();
            return awaiter;
        }
    };
    std::coroutine_handle<promise_type> handle;
};

}  // namespace detail

// Blocks until the task is done and returns its result or rethrows its error. On the main thread it keeps
// draining the main-thread queue meanwhile, so continuations that return to the main thread can run.
template <class T>
T SyncWait(Task<T> task) {
    detail::SyncWaitState state;
    std::optional<std::conditional_t<std::is_void_v<T>, char, T>> value;

    auto body = [](Task<T> t, auto& out) -> detail::SyncWaitTask {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(t);
        } else {
            out.emplace(co_await std::move(t));
        }
    };
    detail::SyncWaitTask waiter = body(std::move(task), value);
    waiter.handle.promise().state = &state;

    AsyncContext* ctx = AsyncContext::Current();
    const bool pumpMain = ctx && ctx->IsMainThread();
    if (pumpMain) state.pumped = &ctx->MainQueue();
    waiter.handle.resume();
    if (pumpMain) {
        while (!state.done.load(std::memory_order_acquire)) {
            if (ctx->DrainMainQueue() == 0) ctx->MainQueue().WaitForWork(std::chrono::milliseconds(2));
        }
    }
    {
        std::unique_lock lock(state.mutex);
        state.cv.wait(lock, [&] { return state.done.load(std::memory_order_acquire); });
    }
    waiter.handle.destroy();
    if (state.error) std::rethrow_exception(state.error);
    if constexpr (!std::is_void_v<T>) return std::move(*value);
}

}  // namespace host
