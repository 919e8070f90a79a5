#include "service/exceptions/FailureCause.h"

#include <cmath>
#include <cstdio>

#include "host/async/Cancellation.h"
#include "service/exceptions/InstagramNotFoundException.h"
#include "service/exceptions/SignInRefused.h"
#include "service/interfaces/IHttpClient.h"
#include "service/json/JsonError.h"

namespace orbilan {

Failure FailureOfStatus(int status) {
    Failure failure{status == 429 ? FailureCause::RateLimited : FailureCause::ServiceFailed, status, {}};
    return failure;
}

Failure FailureOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const ServiceFailure*>(&error)) return own->Details();
    if (const auto* transport = dynamic_cast<const HttpRequestException*>(&error)) return transport->Details();
    if (const auto* refused = dynamic_cast<const SignInRefused*>(&error)) {
        // A 400 without a verdict the client recognised is the service refusing the account.
        if (refused->status == 400) return Failure{FailureCause::AccountDisabled, 400, {}};
        return FailureOfStatus(refused->status);
    }
    if (dynamic_cast<const host::OperationCancelled*>(&error)) return Failure{FailureCause::Cancelled, {}, {}};
    if (dynamic_cast<const InstagramNotFoundException*>(&error)) return Failure{FailureCause::ServiceFailed, 404, {}};
    if (dynamic_cast<const json::JsonException*>(&error)) return Failure{FailureCause::AnswerNotUnderstood, {}, {}};
    return Failure{FailureCause::AnswerNotUnderstood, {}, {}};
}

Failure FailureOf(const std::exception_ptr& error) {
    if (!error) return Failure{FailureCause::AnswerNotUnderstood, {}, {}};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return FailureOf(e);
    } catch (...) {
        return Failure{FailureCause::AnswerNotUnderstood, {}, {}};
    }
}

bool IsPassing(const Failure& failure) {
    switch (failure.cause) {
        case FailureCause::NoConnection:
        case FailureCause::RateLimited:
            return true;
        case FailureCause::ServiceFailed:
            return failure.status && *failure.status >= 500 && *failure.status <= 599;
        default:
            return false;
    }
}

std::string_view CauseName(FailureCause cause) {
    switch (cause) {
        case FailureCause::WrongPassword: return "wrong-password";
        case FailureCause::TwoFactorNeeded: return "two-factor-needed";
        case FailureCause::TwoFactorCodeWrong: return "two-factor-code-wrong";
        case FailureCause::ConfirmationNeeded: return "confirmation-needed";
        case FailureCause::AccountDisabled: return "account-disabled";
        case FailureCause::RateLimited: return "rate-limited";
        case FailureCause::NoConnection: return "no-connection";
        case FailureCause::ServiceFailed: return "service-failed";
        case FailureCause::AnswerTooLarge: return "answer-too-large";
        case FailureCause::AnswerNotUnderstood: return "answer-not-understood";
        case FailureCause::Cancelled: return "cancelled";
    }
    return "answer-not-understood";
}

std::string_view CauseMessageKey(FailureCause cause) {
    switch (cause) {
        case FailureCause::WrongPassword: return "LOGININSTAGRAM_UI.INCORRECT_PASSWORD";
        case FailureCause::TwoFactorNeeded: return "FAILURE_UI.TWO_FACTOR_NEEDED";
        case FailureCause::TwoFactorCodeWrong: return "FAILURE_UI.TWO_FACTOR_CODE_WRONG";
        case FailureCause::ConfirmationNeeded: return "FAILURE_UI.CONFIRMATION_NEEDED";
        case FailureCause::AccountDisabled: return "LOGININSTAGRAM_UI.USER_BLOCKED";
        case FailureCause::RateLimited: return "FAILURE_UI.RATE_LIMITED";
        case FailureCause::NoConnection: return "ERROR_UI.ERROR_CONNECTION";
        case FailureCause::ServiceFailed: return "FAILURE_UI.SERVICE_FAILED";
        case FailureCause::AnswerTooLarge: return "FAILURE_UI.ANSWER_TOO_LARGE";
        case FailureCause::AnswerNotUnderstood: return "FAILURE_UI.ANSWER_NOT_UNDERSTOOD";
        case FailureCause::Cancelled: return "";
    }
    return "FAILURE_UI.ANSWER_NOT_UNDERSTOOD";
}

namespace {

void ReplaceAll(std::string& text, std::string_view name, const std::string& value) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
        text.replace(at, name.size(), value);
    }
}

}  // namespace

std::string FillFailureText(std::string text, const Failure& failure) {
    ReplaceAll(text, "{status}", failure.status ? std::to_string(*failure.status) : std::string("?"));
    double seconds = failure.retryAfterSeconds.value_or(0);
    ReplaceAll(text, "{seconds}", std::to_string(static_cast<long long>(std::ceil(seconds))));
    return text;
}

}  // namespace orbilan
