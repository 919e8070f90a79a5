/*
 * Supplies the two clocks behind IClock. With the real one, a coroutine awaiting Delay is put into
 * a map ordered by due time; a timer thread sleeps until the earliest entry is due, removes it and
 * posts its handle to the executor it came from. The virtual one does not wait: Delay records the
 * length, moves both time readings forward and finishes. Each clock guards its shared state with
 * one mutex.
 */
#include "host/platform/Clock.h"

#include <algorithm>

namespace host {

std::tm IClock::LocalNow() const {
    std::time_t t = std::chrono::system_clock::to_time_t(Now());
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

struct RealClock::DelayAwaiter {
    RealClock& clock;
    std::chrono::steady_clock::time_point due;
    bool await_ready() const noexcept { return std::chrono::steady_clock::now() >= due; }
    // CurrentExecutor is read here, still on the awaiting thread, because the timer thread could
    // not find out later where the wait began.
    void await_suspend(std::coroutine_handle<> h) { clock.Schedule(due, Waiter{h, CurrentExecutor()}); }
    void await_resume() const noexcept {}
};

// thread_ is the last member declared, so the mutex, the condition variable and the map exist
// before TimerLoop touches them.
RealClock::RealClock() : thread_([this] { TimerLoop(); }) {}

RealClock::~RealClock() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // Waits still pending belong to tasks whose owners free them; nothing is resumed after shutdown.
}

double RealClock::MonotonicSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Task<void> RealClock::Delay(double seconds) {
    auto due = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(std::max(0.0, seconds)));
    // A named awaiter: GCC 12 may destroy an aggregate temporary of a co_await expression twice.
    DelayAwaiter awaiter{*this, due};
    co_await awaiter;
}

void RealClock::Schedule(std::chrono::steady_clock::time_point due, Waiter waiter) {
    {
        std::lock_guard lock(mutex_);
        waiters_.emplace(due, waiter);
    }
    wake_.notify_all();
}

void RealClock::TimerLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (waiters_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto first = waiters_.begin();
        if (std::chrono::steady_clock::now() < first->first) {
            // An earlier wait may arrive meanwhile: if one due in 2 s is scheduled during a sleep
            // of 10 s, the notify wakes the thread and the loop picks the new first entry.
            wake_.wait_until(lock, first->first);
            continue;
        }
        Waiter w = first->second;
        waiters_.erase(first);
        // Resumed code may await Delay again and so reach Schedule, which takes this same
        // non-recursive mutex; holding it here would deadlock.
        lock.unlock();
        if (w.executor) {
            w.executor->Post(w.handle);
        } else {
            w.handle.resume();
        }
        lock.lock();
    }
}

VirtualClock::VirtualClock(std::chrono::system_clock::time_point start) : now_(start) {}

std::chrono::system_clock::time_point VirtualClock::Now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

double VirtualClock::MonotonicSeconds() const {
    std::lock_guard lock(mutex_);
    return monotonic_;
}

Task<void> VirtualClock::Delay(double seconds) {
    {
        std::lock_guard lock(mutex_);
        delays_.push_back(seconds);
    }
    Advance(seconds);
    co_return;
}

void VirtualClock::Advance(double seconds) {
    std::lock_guard lock(mutex_);
    monotonic_ += std::max(0.0, seconds);
    now_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(std::max(0.0, seconds)));
}

void VirtualClock::SetNow(std::chrono::system_clock::time_point now) {
    std::lock_guard lock(mutex_);
    // Only the wall time moves; the monotonic reading keeps its value, so it never goes back.
    now_ = now;
}

std::vector<double> VirtualClock::Delays() const {
    std::lock_guard lock(mutex_);
    return delays_;
}

void VirtualClock::ClearDelays() {
    std::lock_guard lock(mutex_);
    delays_.clear();
}

}  // namespace host
