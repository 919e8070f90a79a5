#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "service/exceptions/InstagramException.h"

namespace orbilan {

// Why a request, a sign-in or a run failed, as the user is told. Every failure the client raises carries one, and
// FailureOf() finds it for any caught exception, so screens and `orbilan run` word the same failure the same way.
enum class FailureCause {
    WrongPassword,        // the service's own verdict on the user name and password
    TwoFactorNeeded,      // the sign-in waits for a code
    TwoFactorCodeWrong,   // the code given was refused
    ConfirmationNeeded,   // "checkpoint required": the sign-in must be confirmed in the service's app
    AccountDisabled,      // the service refuses this account
    RateLimited,          // 429 or a "please wait" answer, still there after the waits allowed
    NoConnection,         // no answer: connection refused or dropped, name resolution, time-out
    ServiceFailed,        // an answer with a status that means the service failed (see Failure::status)
    AnswerTooLarge,       // an answer above the client's size limit
    AnswerNotUnderstood,  // an answer that is not what the client can read
    Cancelled,            // the session ended (sign-out, app end): nothing to tell
};

// What is known about one failure.
struct Failure {
    FailureCause cause = FailureCause::ServiceFailed;
    std::optional<int> status;               // the HTTP status, when an answer came
    std::optional<double> retryAfterSeconds;  // what the service asked to wait, when it said
};

// A failure of the service client with its cause. The message is for the log and never holds an answer's body.
class ServiceFailure : public InstagramException {
public:
    ServiceFailure(Failure failure, const std::string& message) : InstagramException(message), failure_(failure) {}
    ServiceFailure(FailureCause cause, const std::string& message) : ServiceFailure(Failure{cause, {}, {}}, message) {}

    const Failure& Details() const noexcept { return failure_; }
    FailureCause Cause() const noexcept { return failure_.cause; }

private:
    Failure failure_;
};

// The cause of any caught failure: the client's own, the transport's, a JSON reader's, a cancellation; anything
// else reads as an answer not understood (the client raises no other kind for a service's answer).
Failure FailureOf(const std::exception_ptr& error);
Failure FailureOf(const std::exception& error);

// The cause of an answer that came with this status: 429 is a rate limit, everything else the service failing.
Failure FailureOfStatus(int status);
// Whether a request that failed this way may be sent again: no answer, a 5xx, a rate limit.
bool IsPassing(const Failure& failure);

// A stable lower-case name for log lines and machine-readable output ("rate-limited").
std::string_view CauseName(FailureCause cause);
// The localization key of the message that tells the user (empty for Cancelled). Texts may hold "{status}" and
// "{seconds}"; FillFailureText puts the failure's values in.
std::string_view CauseMessageKey(FailureCause cause);
std::string FillFailureText(std::string text, const Failure& failure);
// The message shown and printed while a run waits out a rate limit ("{seconds}": until the next try).
inline constexpr std::string_view RATE_LIMIT_WAIT_KEY = "FAILURE_UI.RATE_LIMIT_WAIT";

}  // namespace orbilan
