/*
 * Runs or frees one queued unit of work, and finds the calling thread's executor through a
 * thread-local pointer that pool workers and queue drains set.
 */
#include "host/async/Executor.h"

#include "host/async/AsyncContext.h"

namespace host {

namespace {
thread_local IExecutor* tlExecutor = nullptr;
}

void Work::Run() {
    if (fn) {
        // Moved out so the captures die when this call ends, even if the Work object stays in a
        // drained list.
        auto f = std::move(fn);
        f();
        return;
    }
    if (!handle) return;
    if (Stopped()) {
        // Guarded handles are always the routine's own frame, which owns everything below it.
        auto h = std::exchange(handle, {});
        h.destroy();
        return;
    }
    std::exchange(handle, {}).resume();
}

void Work::Discard() {
    // An unguarded handle is only dropped; its frame is not destroyed here.
    if (handle && guard) {
        std::exchange(handle, {}).destroy();
    }
    handle = {};
    fn = nullptr;
}

IExecutor* CurrentExecutor() {
    if (tlExecutor) return tlExecutor;
    if (AsyncContext* ctx = AsyncContext::Current(); ctx && ctx->IsMainThread()) return &ctx->MainQueue();
    return nullptr;
}

namespace detail {
void SetThreadExecutor(IExecutor* executor) { tlExecutor = executor; }
IExecutor* ThreadExecutor() { return tlExecutor; }
}  // namespace detail

}  // namespace host
