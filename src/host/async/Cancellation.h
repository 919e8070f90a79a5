/*
 * Cooperative cancellation through one shared atomic flag: a source sets it, its tokens only read
 * it, and running code stops just where it polls or calls the throwing check, since setting the
 * flag wakes nothing.
 */
#pragma once

#include <atomic>
#include <memory>
#include <stdexcept>

namespace host {

class OperationCancelled : public std::runtime_error {
public:
    OperationCancelled() : std::runtime_error("operation cancelled") {}
};

class CancellationToken {
public:
    CancellationToken() = default;
    // A default-constructed token has no flag and reads as not cancelled, so callers can pass one
    // without a source.
    bool IsCancelled() const { return flag_ && flag_->load(std::memory_order_acquire); }
    void ThrowIfCancelled() const {
        if (IsCancelled()) throw OperationCancelled();
    }
    bool CanBeCancelled() const { return static_cast<bool>(flag_); }

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<const std::atomic<bool>> flag) : flag_(std::move(flag)) {}
    std::shared_ptr<const std::atomic<bool>> flag_;
};

// Cancels every token it handed out; tokens stay valid after the source is gone.
class CancellationSource {
public:
    CancellationSource() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    CancellationToken Token() const { return CancellationToken{flag_}; }
    // Repeated calls are harmless, and nothing here sets the flag back to false.
    void Cancel() { flag_->store(true, std::memory_order_release); }
    bool IsCancelled() const { return flag_->load(std::memory_order_acquire); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace host
