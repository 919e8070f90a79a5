// One hop through the main-thread queue and one through the pool, against posting and running a bare
// std::function on a plain mutex-guarded queue in the same run.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "host/async/AsyncContext.h"
#include "host/async/Awaiters.h"
#include "host/async/Start.h"
#include "host/async/Task.h"

namespace {

// The baseline: the least a cross-thread queue of closures can do. It swaps its vectors the way the main queue
// does, so both keep their capacity from drain to drain and neither allocates in the steady state.
class PlainQueue {
public:
    void Post(std::function<void()> fn) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(fn));
    }
    void Drain() {
        {
            std::lock_guard lock(mutex_);
            draining_.swap(queue_);
        }
        for (auto& f : draining_) f();
        draining_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
    std::vector<std::function<void()>> draining_;
};

void BM_BareFunctionQueue(benchmark::State& state) {
    PlainQueue q;
    int counter = 0;
    for (auto _ : state) {
        q.Post([&counter] { ++counter; });
        q.Drain();
    }
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_BareFunctionQueue);

void BM_MainQueueHop(benchmark::State& state) {
    host::AsyncContext ctx(1);
    long hops = 0;
    bool stop = false;
    auto hopper = [&]() -> host::Task<void> {
        while (!stop) {
            co_await host::SwitchToMainThread();
            ++hops;
        }
    };
    host::Start(hopper(), nullptr);
    for (auto _ : state) {
        ctx.DrainMainQueue();
    }
    stop = true;
    ctx.DrainMainQueue();
    state.counters["hops"] = static_cast<double>(hops);
}
BENCHMARK(BM_MainQueueHop);

// A round trip to the pool and back, counted as two hops, against the same with bare closures on a
// condition-variable queue served by one worker thread.
void BM_PoolHop(benchmark::State& state) {
    host::AsyncContext ctx(1);
    for (auto _ : state) {
        auto hop = []() -> host::Task<int> {
            co_await host::SwitchToThreadPool();
            co_return 1;
        };
        benchmark::DoNotOptimize(host::SyncWait(hop()));
    }
}
BENCHMARK(BM_PoolHop)->UseRealTime();

void BM_BareFunctionWorkerRoundTrip(benchmark::State& state) {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<void()>> q;
    bool stop = false;
    std::thread worker([&] {
        for (;;) {
            std::function<void()> f;
            {
                std::unique_lock lock(m);
                cv.wait(lock, [&] { return stop || !q.empty(); });
                if (q.empty()) return;
                f = std::move(q.front());
                q.pop_front();
            }
            f();
        }
    });
    for (auto _ : state) {
        std::mutex dm;
        std::condition_variable dcv;
        bool done = false;
        {
            std::lock_guard lock(m);
            q.push_back([&] {
                std::lock_guard l(dm);
                done = true;
                dcv.notify_one();
            });
        }
        cv.notify_one();
        std::unique_lock l(dm);
        dcv.wait(l, [&] { return done; });
    }
    {
        std::lock_guard lock(m);
        stop = true;
    }
    cv.notify_all();
    worker.join();
}
BENCHMARK(BM_BareFunctionWorkerRoundTrip)->UseRealTime();

}  // namespace
