#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "host/async/AsyncContext.h"
#include "host/async/Task.h"

namespace host {

class RoutineOwner;

// A step-wise routine of a screen: runs on the main thread, waits for frames, timers and tasks, and belongs to
// a RoutineOwner. Once the owner is gone the routine never resumes; its frame is freed at the next point where
// it would have resumed (for background work: once that work has finished).
class [[nodiscard]] Routine {
public:
    struct promise_type {
        std::shared_ptr<RoutineGuard> guard;
        std::function<void(std::exception_ptr)> onError;
        AsyncContext* context = nullptr;

        ~promise_type() {
            if (context) context->UnregisterRoot(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        Routine get_return_object() noexcept {
            return Routine{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() noexcept {
            if (onError) onError(std::current_exception());
        }

        // Every wait inside a routine carries the owner's guard.
        template <class A>
        decltype(auto) await_transform(A&& awaitable) {
            if constexpr (requires { std::forward<A>(awaitable).operator co_await(); }) {
                auto awaiter = std::forward<A>(awaitable).operator co_await();
                awaiter.SetGuard(guard);
                return awaiter;
            } else {
                static_assert(requires { awaitable.SetGuard(guard); },
                              "a routine can only await host awaitables and host::Task");
                awaitable.SetGuard(guard);
                return std::forward<A>(awaitable);
            }
        }
    };

    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();  // never started
    }

private:
    friend class RoutineOwner;
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    std::coroutine_handle<promise_type> handle_;
};

class RoutineOwner {
public:
    RoutineOwner() : guard_(std::make_shared<RoutineGuard>()) {}
    virtual ~RoutineOwner() { guard_->stopped.store(true, std::memory_order_release); }
    RoutineOwner(const RoutineOwner&) = delete;
    RoutineOwner& operator=(const RoutineOwner&) = delete;

    // Runs the routine now up to its first wait.
    void StartRoutine(Routine routine) {
        auto h = std::exchange(routine.handle_, {});
        auto& p = h.promise();
        p.guard = guard_;
        p.onError = [this, guard = guard_](std::exception_ptr e) {
            if (!guard->stopped.load(std::memory_order_acquire)) OnRoutineError(e);
        };
        p.context = AsyncContext::Current();
        if (p.context) p.context->RegisterRoot(h);
        h.resume();
    }

    // Routines started so far never resume again.
    void StopAllRoutines() {
        guard_->stopped.store(true, std::memory_order_release);
        guard_ = std::make_shared<RoutineGuard>();
    }

protected:
    // An error escaped a routine. The default reports it through the context's error report (the app's log).
    virtual void OnRoutineError(std::exception_ptr error);
    // Reports `error` as "<owner> failed: <message>".
    static void ReportRoutineError(std::exception_ptr error, const std::string& owner);

    // For callbacks that outlive the owner: true while the owner is alive.
    std::weak_ptr<RoutineGuard> AliveToken() const { return guard_; }

private:
    std::shared_ptr<RoutineGuard> guard_;
};

}  // namespace host
