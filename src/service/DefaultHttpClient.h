#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "service/interfaces/IHttpClient.h"

namespace orbilan {

struct HttpClientOptions {
    // A peer that takes longer than this to accept the connection (TLS included) fails the request.
    std::chrono::milliseconds connectTimeout{10'000};
    // The whole request, redirects and body included; a peer that stops answering fails the request.
    std::chrono::milliseconds requestTimeout{60'000};
    long maxRedirects = 10;
    // A larger body fails the request (as an answer too large) instead of filling the phone's memory. The own
    // stories of a busy account run to tens of megabytes.
    size_t maxBodyBytes = size_t{1} << 30;
    // When set, the only trusted root certificates (PEM), in place of the system's: a pinned deployment, or a
    // test's own authority. Peers are verified either way.
    std::string trustedRootsPem;
};

// The transport on libcurl. All requests of one client run on one network thread through a multi handle, so
// they share its connections; the cookie jar lives in a curl share handle with one mutex per kind of shared
// data, because GetCookieByName reads it from other threads. A finished request resumes its awaiter on the
// executor it awaited from; reading the body into the result happens on the network thread.
//
// Redirects are followed; an https request never follows a redirect to plain http. TLS peers are verified.
// Bodies are kept as sent: no automatic decompression.
class DefaultHttpClient final : public IHttpClient {
public:
    // Throws std::invalid_argument for a time-out that is not positive.
    explicit DefaultHttpClient(HttpClientOptions options = {});
    ~DefaultHttpClient() override;
    DefaultHttpClient(const DefaultHttpClient&) = delete;
    DefaultHttpClient& operator=(const DefaultHttpClient&) = delete;

    host::Task<std::string> GetStringAsync(std::string requestUri) override;
    host::Task<ResponseResult> PostAsync(std::string requestUri, std::optional<std::string> parameters,
                                         std::optional<HttpHeaders> headers) override;
    host::Task<ResponseResult> PostAsyncCookies(std::string requestUri, std::optional<std::string> parameters,
                                                std::optional<HttpHeaders> headers) override;
    host::Task<ResponseResult> GetAsync(std::string requestUri) override;
    host::Task<ResponseResult> GetAsyncWithHeaders(std::string requestUri, HttpHeaders headers) override;
    host::Task<std::vector<uint8_t>> GetAsyncImage(std::string requestUri) override;

    // The value of the first cookie in the jar that a request to requestUri would carry with that exact name.
    std::optional<std::string> GetCookieByName(std::string_view requestUri, std::string_view name) const override;
    std::vector<std::string> ExportCookies() const override;
    void ImportCookies(const std::vector<std::string>& lines) override;

    // Stops the network thread; requests still in flight fail, later ones fail at once. The destructor calls it.
    void Dispose();

private:
    struct Transfer;
    class CookieJar;
    class Network;
    struct Perform;

    std::shared_ptr<Transfer> NewTransfer(std::string_view method, std::string requestUri) const;
    static void NeverResend(Transfer& transfer);
    // The two last steps of a request: status and body text, or the body bytes.
    static ResponseResult GetResult(Transfer& transfer);
    static std::vector<uint8_t> GetResultByte(const Transfer& transfer);

    HttpClientOptions _options;
    std::shared_ptr<CookieJar> _cookieContainer;
    std::shared_ptr<Network> _handler;
    std::thread _networkThread;
};

}  // namespace orbilan
