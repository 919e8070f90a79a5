/*
 * Answers HTTP calls in tests from a handler function and keeps a copy of each request for later
 * inspection. The request methods pack what they were given into a Request and pass it to Answer,
 * which records it before it calls the handler. Cookies play no part: lookups find none, exports
 * are empty and imports do nothing.
 */
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "service/interfaces/IHttpClient.h"

namespace orbilan::testing {

// A transport that answers from a script and records every request, for checking exactly what the client sends.
class ScriptedHttpClient final : public IHttpClient {
public:
    struct Request {
        std::string method;  // "GET", "GETSTRING", "POST", "POSTCOOKIES", "IMAGE"
        std::string uri;
        std::optional<std::string> body;
        std::optional<HttpHeaders> headers;
    };
    using Handler = std::function<ResponseResult(const Request&)>;

    explicit ScriptedHttpClient(Handler handler) : handler_(std::move(handler)) {}

    host::Task<std::string> GetStringAsync(std::string uri) override {
        ResponseResult r = Answer({"GETSTRING", std::move(uri), {}, {}});
        // The caller gets only the body, so a status outside 200 to 299 has to surface as an
        // exception. The image call makes no such check and returns the body bytes whatever the
        // status.
        if (r.Code < 200 || r.Code > 299) throw HttpRequestException("status " + std::to_string(r.Code), r.Code);
        co_return r.ResponseBody;
    }
    host::Task<ResponseResult> PostAsync(std::string uri, std::optional<std::string> parameters,
                                         std::optional<HttpHeaders> headers) override {
        co_return Answer({"POST", std::move(uri), std::move(parameters), std::move(headers)});
    }
    host::Task<ResponseResult> PostAsyncCookies(std::string uri, std::optional<std::string>,
                                                std::optional<HttpHeaders>) override {
        // The parameters and headers are not recorded; the entry holds an empty body and no
        // headers.
        co_return Answer({"POSTCOOKIES", std::move(uri), std::string(), std::nullopt});
    }
    host::Task<ResponseResult> GetAsync(std::string uri) override { co_return Answer({"GET", std::move(uri), {}, {}}); }
    host::Task<ResponseResult> GetAsyncWithHeaders(std::string uri, HttpHeaders headers) override {
        // Recorded as "GET", like a plain GetAsync; only the headers tell the two apart.
        co_return Answer({"GET", std::move(uri), {}, std::move(headers)});
    }
    std::optional<std::string> GetCookieByName(std::string_view, std::string_view) const override {
        return std::nullopt;
    }
    std::vector<std::string> ExportCookies() const override { return {}; }
    void ImportCookies(const std::vector<std::string>&) override {}
    host::Task<std::vector<uint8_t>> GetAsyncImage(std::string uri) override {
        ResponseResult r = Answer({"IMAGE", std::move(uri), {}, {}});
        co_return std::vector<uint8_t>(r.ResponseBody.begin(), r.ResponseBody.end());
    }

    std::vector<Request> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    ResponseResult Answer(Request request) {
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        // The lock is released before the handler runs, so the handler may call Requests without a
        // deadlock. Calls from several threads can therefore run the handler at the same time.
        return handler_(request);
    }

    Handler handler_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
};

}  // namespace orbilan::testing
