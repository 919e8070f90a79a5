#include <algorithm>
#include <exception>

#include "service/Instagram.h"
#include "service/exceptions/FailureCause.h"

namespace orbilan {

namespace {

// The pause after a passing failure doubles from two seconds.
constexpr double FIRST_PASSING_PAUSE = 2.0;
// A rate limit is waited out this many times per request before the request fails with it.
constexpr int RATE_LIMIT_WAITS = 5;
// The wait when the service does not say how long; doubled after each.
constexpr double FIRST_RATE_LIMIT_WAIT = 60.0;
constexpr double MAX_RATE_LIMIT_WAIT = 900.0;

// The service's rate limit comes as 429, and on some endpoints as 400 with its "please wait" text.
bool AsksToWait(const ResponseResult& response) {
    if (response.Code == 429) return true;
    return response.Code != 200 && response.ResponseBody.size() < 4096 &&
           response.ResponseBody.find("lease wait a few minutes") != std::string::npos;
}

std::string Describe(const Failure& failure) {
    std::string text(CauseName(failure.cause));
    if (failure.status) text += " " + std::to_string(*failure.status);
    return text;
}

}  // namespace

host::Task<ResponseResult> Instagram::Send(std::string what, Request request, int attempts) {
    int failures = 0;
    int waits = 0;
    double pause = FIRST_PASSING_PAUSE;
    while (true) {
        Failure passing;
        std::exception_ptr error;
        std::optional<ResponseResult> answer;
        try {
            answer = co_await request();
            if (AsksToWait(*answer)) {
                passing = Failure{FailureCause::RateLimited, answer->Code, answer->RetryAfterSeconds};
            } else if (answer->Code >= 500 && answer->Code <= 599) {
                passing = FailureOfStatus(answer->Code);
            } else {
                co_return std::move(*answer);
            }
        } catch (...) {
            error = std::current_exception();
            passing = FailureOf(error);
        }
        if (!IsPassing(passing)) std::rethrow_exception(error);

        if (passing.cause == FailureCause::RateLimited) {
            if (waits == RATE_LIMIT_WAITS) {
                _log.Error(what + ": still rate limited after " + std::to_string(waits) + " waits");
                throw ServiceFailure(passing, what + ": rate limited");
            }
            const double wait = passing.retryAfterSeconds
                                    ? std::clamp(*passing.retryAfterSeconds, 1.0, MAX_RATE_LIMIT_WAIT)
                                    : std::min(FIRST_RATE_LIMIT_WAIT * (1 << waits), MAX_RATE_LIMIT_WAIT);
            ++waits;
            passing.retryAfterSeconds = wait;
            _log.Info(what + ": the service asks to wait; trying again in " + FormatSeconds(wait) + " s");
            if (OnRateLimitWait) OnRateLimitWait(passing);
            co_await _clock.Delay(wait);
            if (OnRateLimitWait) OnRateLimitWait(std::nullopt);
            continue;
        }

        if (++failures >= attempts) {
            if (attempts > 1) _log.Error(what + ": " + Describe(passing) + ", " + std::to_string(failures) + " times");
            if (error) std::rethrow_exception(error);
            // A caller with a retry of its own reads the failing answer as it always has.
            if (attempts == 1) co_return std::move(*answer);
            throw ServiceFailure(passing, what + ": " + Describe(passing));
        }
        _log.Warning(what + ": " + Describe(passing) + "; trying again in " + FormatSeconds(pause) + " s");
        co_await _clock.Delay(pause);
        pause *= 2;
    }
}

host::Task<ResponseResult> Instagram::SendGet(std::string what, std::string url, int attempts) {
    Request get = [this, url = std::move(url)] { return _httpClient->GetAsync(url); };
    return Send(std::move(what), std::move(get), attempts);
}

host::Task<std::string> Instagram::SendGetString(std::string what, std::string url) {
    Request get = [this, url = std::move(url)]() -> host::Task<ResponseResult> {
        std::string body = co_await _httpClient->GetStringAsync(url);
        co_return ResponseResult{200, std::move(body), std::nullopt};
    };
    ResponseResult response = co_await Send(std::move(what), std::move(get));
    co_return std::move(response.ResponseBody);
}

}  // namespace orbilan
