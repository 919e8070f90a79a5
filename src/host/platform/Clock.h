#pragma once

#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "host/async/Task.h"

namespace host {

// Wall time, a monotonic reading for the frame loop, and waits on worker threads (retry pacing).
// Frame time itself is the AsyncContext's, advanced by frames.
class IClock {
public:
    virtual ~IClock() = default;
    // The current date and time.
    virtual std::chrono::system_clock::time_point Now() const = 0;
    // Seconds from an arbitrary start, never going back; the real frame loop measures deltas with it.
    virtual double MonotonicSeconds() const = 0;
    // Completes after the given seconds; resumes where it was awaited, like any task.
    virtual Task<void> Delay(double seconds) = 0;

    // Now() broken down in the local time zone.
    std::tm LocalNow() const;
};

// The real clock. Delays are served by one timer thread that hands each expired wait back to the
// executor it was awaited on.
class RealClock final : public IClock {
public:
    RealClock();
    ~RealClock() override;

    std::chrono::system_clock::time_point Now() const override { return std::chrono::system_clock::now(); }
    double MonotonicSeconds() const override;
    Task<void> Delay(double seconds) override;

private:
    struct Waiter {
        std::coroutine_handle<> handle;
        IExecutor* executor;
    };
    struct DelayAwaiter;

    void Schedule(std::chrono::steady_clock::time_point due, Waiter waiter);
    void TimerLoop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<std::chrono::steady_clock::time_point, Waiter> waiters_;
    bool stopping_ = false;
    std::thread thread_;
};

// A clock for tests: delays complete at once, move the clock forward by their length and are recorded,
// so a test can check the pacing without waiting for it.
class VirtualClock final : public IClock {
public:
    explicit VirtualClock(std::chrono::system_clock::time_point start = std::chrono::system_clock::time_point{} +
                                                                        std::chrono::hours(24 * 365 * 56));

    std::chrono::system_clock::time_point Now() const override;
    double MonotonicSeconds() const override;
    Task<void> Delay(double seconds) override;

    void Advance(double seconds);
    void SetNow(std::chrono::system_clock::time_point now);
    std::vector<double> Delays() const;
    void ClearDelays();

private:
    mutable std::mutex mutex_;
    std::chrono::system_clock::time_point now_;
    double monotonic_ = 0.0;
    std::vector<double> delays_;
};

}  // namespace host
