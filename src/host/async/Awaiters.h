#pragma once

#include <coroutine>
#include <memory>
#include <stdexcept>

#include "host/async/AsyncContext.h"

namespace host {

namespace detail {
inline AsyncContext& RequireContext() {
    AsyncContext* ctx = AsyncContext::Current();
    if (!ctx) throw std::logic_error("no AsyncContext: create the Engine (or an AsyncContext in tests) first");
    return *ctx;
}

// Common part of the awaiters below: where to resume is decided by Schedule().
template <class Derived>
class GuardedAwaiter {
public:
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
    void SetGuard(std::shared_ptr<RoutineGuard> guard) noexcept { guard_ = std::move(guard); }
    void await_suspend(std::coroutine_handle<> h) {
        static_cast<Derived*>(this)->Schedule(detail::RequireContext(), Work{h, std::move(guard_), {}});
    }

private:
    std::shared_ptr<RoutineGuard> guard_;
};
}  // namespace detail

// Continues on a thread of the pool.
struct SwitchToThreadPool : detail::GuardedAwaiter<SwitchToThreadPool> {
    void Schedule(AsyncContext& ctx, Work w) { ctx.Pool().Post(std::move(w)); }
};

// Continues on the main thread at the next frame's queue drain (also when already on the main thread).
struct SwitchToMainThread : detail::GuardedAwaiter<SwitchToMainThread> {
    void Schedule(AsyncContext& ctx, Work w) { ctx.MainQueue().Post(std::move(w)); }
};

// Continues on the main thread exactly one frame later, after that frame's updates.
struct NextFrame : detail::GuardedAwaiter<NextFrame> {
    void Schedule(AsyncContext& ctx, Work w) { ctx.AddNextFrameWaiter(std::move(w)); }
};

// Continues on the main thread at the next frame that runs, without asking for one: a window's loop may sleep
// first, until input, a post or a timer wakes it (at most its longest sleep). For a routine that only watches for
// something that such an event brings, so that watching costs no frames on a still screen.
struct PollNextFrame : detail::GuardedAwaiter<PollNextFrame> {
    void Schedule(AsyncContext& ctx, Work w) { ctx.AddNextFrameWaiter(std::move(w), false); }
};

// Continues on the main thread once the given seconds of frame time have passed.
class WaitForSeconds : public detail::GuardedAwaiter<WaitForSeconds> {
public:
    explicit WaitForSeconds(double seconds) : seconds_(seconds) {}
    void Schedule(AsyncContext& ctx, Work w) { ctx.AddTimer(seconds_, std::move(w)); }

private:
    double seconds_;
};

}  // namespace host
