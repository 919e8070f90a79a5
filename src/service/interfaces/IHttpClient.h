#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/async/Task.h"
#include "service/exceptions/FailureCause.h"
#include "service/interfaces/ResponseResult.h"

namespace orbilan {

// Request headers as name/value pairs, sent in this order.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// A request that failed: no answer (connection, name resolution, time-out, a body that could not be read), a
// body above the size limit, or, for GetStringAsync only, a status outside 200 to 299 (StatusCode() then holds
// it). Details() says which, as a failure cause.
class HttpRequestException : public std::runtime_error {
public:
    explicit HttpRequestException(const std::string& message, std::optional<int32_t> statusCode = std::nullopt)
        : std::runtime_error(message),
          failure_(statusCode ? FailureOfStatus(*statusCode) : Failure{FailureCause::NoConnection, {}, {}}) {}
    HttpRequestException(const std::string& message, Failure failure)
        : std::runtime_error(message), failure_(failure) {}
    std::optional<int32_t> StatusCode() const noexcept { return failure_.status; }
    const Failure& Details() const noexcept { return failure_; }

private:
    Failure failure_;
};

// The service client's only way to the network. Every operation takes its arguments by value because the tasks
// are lazy: they run after the caller's temporaries are gone. Each resumes its awaiter on the executor it awaited
// from. Several requests of one client may be in flight at once, from any threads.
class IHttpClient {
public:
    virtual ~IHttpClient() = default;

    // GET; the body as text. Throws HttpRequestException on a status outside 200 to 299.
    virtual host::Task<std::string> GetStringAsync(std::string requestUri) = 0;

    // POST. Headers are added in order when present; parameters, when present, are the form-encoded body.
    // Without parameters the request has no body. Every status comes back in Code.
    virtual host::Task<ResponseResult> PostAsync(std::string requestUri, std::optional<std::string> parameters,
                                                 std::optional<HttpHeaders> headers) = 0;

    // POST with an empty form-encoded body and only the jar's cookies; parameters and headers are ignored.
    virtual host::Task<ResponseResult> PostAsyncCookies(std::string requestUri,
                                                        std::optional<std::string> parameters,
                                                        std::optional<HttpHeaders> headers) = 0;

    // GET; status and body text for every status.
    virtual host::Task<ResponseResult> GetAsync(std::string requestUri) = 0;

    // GET with the given headers added in order, answered as GetAsync.
    virtual host::Task<ResponseResult> GetAsyncWithHeaders(std::string requestUri, HttpHeaders headers) = 0;

    // GET of a picture; the body bytes whatever the status (an error page's bytes included).
    virtual host::Task<std::vector<uint8_t>> GetAsyncImage(std::string requestUri) = 0;

    // The value of the first cookie in the jar that a request to requestUri would carry with that exact name.
    virtual std::optional<std::string> GetCookieByName(std::string_view requestUri, std::string_view name) const = 0;

    // Every cookie of the jar, one line each in curl's cookie-file format, and the way back: a kept session. The
    // lines are secrets (the session cookie); never log them.
    virtual std::vector<std::string> ExportCookies() const = 0;
    virtual void ImportCookies(const std::vector<std::string>& lines) = 0;
};

}  // namespace orbilan
