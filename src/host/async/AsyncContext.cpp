#include "host/async/AsyncContext.h"

#include <cstdio>

#include <algorithm>

namespace host {

namespace {
// Written and read only on the threads that create and destroy contexts (the main thread); workers reach
// their context through the executor they run on, never through this.
std::atomic<AsyncContext*> gCurrent{nullptr};
}  // namespace

AsyncContext::AsyncContext(unsigned poolThreads)
    : pool_(poolThreads), previous_(gCurrent.exchange(this, std::memory_order_acq_rel)) {}

AsyncContext::~AsyncContext() {
    // Threads that would resume a frame freed below stop first; what they held stays suspended and is freed
    // with its root.
    std::vector<std::weak_ptr<IResumeSource>> sources;
    {
        std::lock_guard lock(sourcesMutex_);
        sources.swap(sources_);
    }
    for (auto& weak : sources) {
        if (std::shared_ptr<IResumeSource> source = weak.lock()) source->Abandon();
    }

    // Finish background work first so nothing posts into queues we are about to clear.
    pool_.Shutdown();
    std::vector<Work> frameWork;
    std::vector<Timer> timers;
    {
        std::lock_guard lock(waitersMutex_);
        frameWork.swap(nextFrame_);
        frameWork.insert(frameWork.end(), std::make_move_iterator(nextFramePollers_.begin()),
                         std::make_move_iterator(nextFramePollers_.end()));
        nextFramePollers_.clear();
        timers.swap(timers_);
    }
    for (auto& w : frameWork) w.Discard();
    for (auto& t : timers) t.work.Discard();
    mainQueue_.DiscardAll();

    // Whatever is still suspended belongs to a root; destroying the roots frees the whole chains below them.
    std::vector<void*> roots;
    {
        std::lock_guard lock(rootsMutex_);
        shuttingDown_ = true;
        roots.assign(roots_.begin(), roots_.end());
        roots_.clear();
    }
    for (void* r : roots) std::coroutine_handle<>::from_address(r).destroy();

    AsyncContext* expected = this;
    gCurrent.compare_exchange_strong(expected, previous_, std::memory_order_acq_rel);
}

AsyncContext* AsyncContext::Current() { return gCurrent.load(std::memory_order_acquire); }

void AsyncContext::BeginFrame(double deltaSeconds) {
    engineTime_.store(engineTime_.load(std::memory_order_relaxed) + std::max(0.0, deltaSeconds),
                      std::memory_order_release);
    frameCount_.fetch_add(1, std::memory_order_acq_rel);
}

size_t AsyncContext::RunFrameWaiters() {
    std::vector<Work> ready;
    std::vector<Work> pollers;
    std::vector<Timer> due;
    const double now = EngineTime();
    {
        std::lock_guard lock(waitersMutex_);
        ready.swap(nextFrame_);
        pollers.swap(nextFramePollers_);
        // A tiny tolerance: frame deltas such as 1/60 don't add up to whole seconds exactly.
        constexpr double kEpsilon = 1e-9;
        auto split = std::stable_partition(timers_.begin(), timers_.end(), [&](const Timer& t) {
            return !(t.due <= now + kEpsilon || t.work.Stopped());
        });
        due.assign(std::make_move_iterator(split), std::make_move_iterator(timers_.end()));
        timers_.erase(split, timers_.end());
    }
    std::sort(due.begin(), due.end(),
              [](const Timer& a, const Timer& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });

    IExecutor* previous = detail::ThreadExecutor();
    detail::SetThreadExecutor(&mainQueue_);
    for (auto& w : ready) w.Run();
    for (auto& w : pollers) w.Run();
    for (auto& t : due) t.work.Run();
    detail::SetThreadExecutor(previous);
    return ready.size() + due.size();
}

void AsyncContext::AddNextFrameWaiter(Work work, bool keepsAwake) {
    {
        std::lock_guard lock(waitersMutex_);
        (keepsAwake ? nextFrame_ : nextFramePollers_).push_back(std::move(work));
    }
    // A sleeping loop would not see a waiter added from elsewhere until its wait ran out.
    if (keepsAwake && !IsMainThread()) mainQueue_.Wake();
}

void AsyncContext::AddTimer(double seconds, Work work) {
    {
        std::lock_guard lock(waitersMutex_);
        timers_.push_back(Timer{EngineTime() + std::max(0.0, seconds), timerOrder_++, std::move(work)});
    }
    if (!IsMainThread()) mainQueue_.Wake();
}

size_t AsyncContext::PendingTimers() const {
    std::lock_guard lock(waitersMutex_);
    return timers_.size();
}

bool AsyncContext::HasNextFrameWaiters() const {
    std::lock_guard lock(waitersMutex_);
    return !nextFrame_.empty();
}

std::optional<double> AsyncContext::NextTimerDue() const {
    std::lock_guard lock(waitersMutex_);
    std::optional<double> due;
    for (const Timer& t : timers_) {
        if (!due || t.due < *due) due = t.due;
    }
    return due;
}

void AsyncContext::AdvanceTime(double seconds) {
    engineTime_.store(engineTime_.load(std::memory_order_relaxed) + std::max(0.0, seconds),
                      std::memory_order_release);
}

void AsyncContext::RegisterRoot(std::coroutine_handle<> root) {
    std::lock_guard lock(rootsMutex_);
    roots_.insert(root.address());
}

void AsyncContext::UnregisterRoot(std::coroutine_handle<> root) {
    std::lock_guard lock(rootsMutex_);
    if (!shuttingDown_) roots_.erase(root.address());
}

void AsyncContext::AddResumeSource(std::weak_ptr<IResumeSource> source) {
    std::lock_guard lock(sourcesMutex_);
    std::erase_if(sources_, [](const std::weak_ptr<IResumeSource>& s) { return s.expired(); });
    sources_.push_back(std::move(source));
}

void AsyncContext::ReportError(const std::string& message) const {
    if (errorReport_) errorReport_(message);
    else std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace host
