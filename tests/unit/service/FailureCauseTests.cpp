// Every kind of failure the client and its transport raise reads as the cause the user is told.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/async/Cancellation.h"
#include "service/exceptions/FailureCause.h"
#include "service/exceptions/InstagramNotFoundException.h"
#include "service/exceptions/SignInRefused.h"
#include "service/interfaces/IHttpClient.h"
#include "service/json/JsonError.h"

namespace orbilan {
namespace {

struct Case {
    const char* name;
    std::exception_ptr error;
    FailureCause cause;
    std::optional<int> status;
    bool passing;
};

TEST(FailureCause, EachKindOfFailureHasItsCauseAndStatus) {
    const Case cases[] = {
        {"no answer", std::make_exception_ptr(HttpRequestException("GET x failed: Couldn't connect")),
         FailureCause::NoConnection, std::nullopt, true},
        {"a failing status", std::make_exception_ptr(HttpRequestException("GET x: 503", 503)),
         FailureCause::ServiceFailed, 503, true},
        {"a refusing status", std::make_exception_ptr(HttpRequestException("GET x: 403", 403)),
         FailureCause::ServiceFailed, 403, false},
        {"a rate limit", std::make_exception_ptr(HttpRequestException("GET x: 429", 429)), FailureCause::RateLimited,
         429, true},
        {"too large", std::make_exception_ptr(HttpRequestException("big", Failure{FailureCause::AnswerTooLarge, {}, {}})),
         FailureCause::AnswerTooLarge, std::nullopt, false},
        {"a refused sign-in", std::make_exception_ptr(SignInRefused(400)), FailureCause::AccountDisabled, 400, false},
        {"a sign-in that met a 500", std::make_exception_ptr(SignInRefused(500)), FailureCause::ServiceFailed, 500,
         true},
        {"an answer that is no JSON", std::make_exception_ptr(json::JsonException("TAPE_ERROR")),
         FailureCause::AnswerNotUnderstood, std::nullopt, false},
        {"the client's own", std::make_exception_ptr(ServiceFailure(FailureCause::ConfirmationNeeded, "checkpoint")),
         FailureCause::ConfirmationNeeded, std::nullopt, false},
        {"no such account", std::make_exception_ptr(InstagramNotFoundException("gone")), FailureCause::ServiceFailed,
         404, false},
        {"a cancelled session", std::make_exception_ptr(host::OperationCancelled()), FailureCause::Cancelled,
         std::nullopt, false},
        {"anything else", std::make_exception_ptr(std::runtime_error("The sign-in answer has no userId")),
         FailureCause::AnswerNotUnderstood, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const Failure failure = FailureOf(c.error);
        EXPECT_EQ(failure.cause, c.cause) << c.name << ": " << CauseName(failure.cause);
        EXPECT_EQ(failure.status, c.status) << c.name;
        EXPECT_EQ(IsPassing(failure), c.passing) << c.name;
    }
}

TEST(FailureCause, EveryCauseHasItsOwnNameAndAllButCancelledAMessage) {
    std::set<std::string_view> names, keys;
    for (int i = 0; i <= static_cast<int>(FailureCause::Cancelled); ++i) {
        const auto cause = static_cast<FailureCause>(i);
        EXPECT_TRUE(names.insert(CauseName(cause)).second) << CauseName(cause);
        if (cause == FailureCause::Cancelled) {
            EXPECT_TRUE(CauseMessageKey(cause).empty());
        } else {
            EXPECT_TRUE(keys.insert(CauseMessageKey(cause)).second) << CauseMessageKey(cause);
        }
    }
}

TEST(FailureCause, TextsGetTheStatusAndTheSecondsUntilTheNextTry) {
    EXPECT_EQ(FillFailureText("failed (HTTP {status}).", Failure{FailureCause::ServiceFailed, 502, {}}),
              "failed (HTTP 502).");
    // A fraction of a second still reads as a whole second to wait.
    EXPECT_EQ(FillFailureText("in {seconds} s, {seconds}", Failure{FailureCause::RateLimited, 429, 59.2}),
              "in 60 s, 60");
    EXPECT_EQ(FillFailureText("no placeholder", Failure{}), "no placeholder");
}

}  // namespace
}  // namespace orbilan
