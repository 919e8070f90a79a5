#include "service/DefaultHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <coroutine>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "host/async/AsyncContext.h"

namespace orbilan {

namespace {

void GlobalInit() {
    // curl_global_init must not race with itself; every client comes through here before touching curl.
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw HttpRequestException("curl_global_init failed");
    });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

// Error texts name the request without its query: the variables may hold what the user searched for.
// The JSON reader (simdjson) reads a text in place when this much room follows its end.
constexpr size_t BODY_PADDING = 64;

std::string Describe(std::string_view method, std::string_view uri) {
    return std::string(method) + " " + std::string(uri.substr(0, uri.find('?')));
}

bool IsHeaderName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        unsigned char b = static_cast<unsigned char>(c);
        return b > 0x20 && b < 0x7F && c != ':';
    });
}

bool IsHeaderValue(std::string_view value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// The last answer's Retry-After when it is a number of seconds; the date form is left unread.
std::optional<double> RetryAfterOf(CURL* easy) {
    curl_header* header = nullptr;
    if (curl_easy_header(easy, "Retry-After", 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header) {
        return std::nullopt;
    }
    std::string_view value = header->value;
    if (value.empty() || value.size() > 9 || !std::all_of(value.begin(), value.end(), [](char c) {
            return c >= '0' && c <= '9';
        })) {
        return std::nullopt;
    }
    return std::stod(std::string(value));
}

}  // namespace

// One request: its easy handle, what it sends and what came back. The network thread owns it while the request
// runs; afterwards only the coroutine that awaited it does.
struct DefaultHttpClient::Transfer {
    std::string method;
    std::string uri;
    std::shared_ptr<CookieJar> jar;  // the easy handle uses the jar's share handle, so the jar must outlive it
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string requestBody;
    std::string responseBody;
    size_t maxBodyBytes = 0;
    bool bodyTooLarge = false;
    long status = 0;
    std::optional<double> retryAfter;
    CURLcode result = CURLE_OK;
    std::string failure;  // a failure that is not curl's (the client was disposed)
    char errorBuffer[CURL_ERROR_SIZE] = {};

    std::coroutine_handle<> waiter;
    host::IExecutor* executor = nullptr;

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    void AddHeader(std::string_view name, std::string_view value) {
        // A line break would let a value smuggle in headers or a second request.
        if (!IsHeaderName(name) || !IsHeaderValue(value)) {
            throw std::invalid_argument(Describe(method, uri) + ": malformed request header \"" +
                                        std::string(name.substr(0, 64)) + "\"");
        }
        // "Name;" is curl's way to send a header with an empty value; "Name:" would remove the header.
        std::string line = std::string(name) + (value.empty() ? ";" : ": " + std::string(value));
        curl_slist* grown = curl_slist_append(headers, line.c_str());
        if (!grown) throw std::bad_alloc();
        headers = grown;
    }

    void ThrowIfFailed() const {
        if (!failure.empty()) throw HttpRequestException(Describe(method, uri) + " failed: " + failure);
        if (result == CURLE_OK) return;
        std::string message = Describe(method, uri) + " failed: " + curl_easy_strerror(result);
        if (bodyTooLarge) {
            message += " (body larger than " + std::to_string(maxBodyBytes) + " bytes)";
            throw HttpRequestException(message, Failure{FailureCause::AnswerTooLarge, {}, {}});
        }
        if (errorBuffer[0] != '\0') {
            message += std::string(" (") + errorBuffer + ")";
        }
        throw HttpRequestException(message);
    }

    // One allocation for a body whose length the answer announced, with room for the JSON reader's padding so
    // that it reads the body where it is: a large answer then costs its size once, not twice while it grows.
    void ReserveForAnnouncedLength() {
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length <= 0) return;
        if (static_cast<size_t>(length) > maxBodyBytes) return;  // refused when it comes
        responseBody.reserve(static_cast<size_t>(length) + BODY_PADDING);
    }

    static size_t WriteBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        size_t bytes = size * count;
        if (self->responseBody.size() + bytes > self->maxBodyBytes) {
            self->bodyTooLarge = true;
            return 0;  // curl fails the transfer with a write error
        }
        if (self->responseBody.empty()) self->ReserveForAnnouncedLength();
        self->responseBody.append(data, bytes);
        return bytes;
    }
};

// The client's cookie jar (with the DNS and TLS session caches) as a curl share handle. curl calls the lock
// functions around every use of shared data; one mutex per kind of data lets a cookie read from another thread
// run while a transfer resolves a name.
class DefaultHttpClient::CookieJar {
public:
    CookieJar() : share_(curl_share_init()) {
        if (!share_) throw HttpRequestException("curl_share_init failed");
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CookieJar::Lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CookieJar::Unlock);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        for (curl_lock_data data : {CURL_LOCK_DATA_COOKIE, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION}) {
            if (curl_share_setopt(share_, CURLSHOPT_SHARE, data) != CURLSHE_OK) {
                curl_share_cleanup(share_);
                throw HttpRequestException("curl share setup failed");
            }
        }
    }
    ~CookieJar() { curl_share_cleanup(share_); }
    CookieJar(const CookieJar&) = delete;
    CookieJar& operator=(const CookieJar&) = delete;

    CURLSH* Handle() const { return share_; }

    // Every cookie in the jar, one line each in curl's tab-separated cookie-file format.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        CURL* easy = curl_easy_init();
        if (!easy) throw HttpRequestException("curl_easy_init failed");
        curl_easy_setopt(easy, CURLOPT_SHARE, share_);
        curl_slist* list = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) == CURLE_OK) {
            for (curl_slist* item = list; item; item = item->next) lines.emplace_back(item->data);
        }
        curl_slist_free_all(list);
        curl_easy_cleanup(easy);
        return lines;
    }

    // Lines in the format Lines() gives; a line curl cannot read is skipped by curl.
    void Add(const std::vector<std::string>& lines) {
        CURL* easy = curl_easy_init();
        if (!easy) throw HttpRequestException("curl_easy_init failed");
        curl_easy_setopt(easy, CURLOPT_SHARE, share_);
        for (const std::string& line : lines) {
            // A line break would make curl read a second cookie the caller never gave.
            if (line.find_first_of("\r\n") != std::string::npos) continue;
            curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str());
        }
        curl_easy_cleanup(easy);
    }

private:
    static size_t Index(curl_lock_data data) {
        auto index = static_cast<size_t>(data);
        return index < CURL_LOCK_DATA_LAST ? index : 0;
    }
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<CookieJar*>(user)->mutexes_[Index(data)].lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<CookieJar*>(user)->mutexes_[Index(data)].unlock();
    }

    CURLSH* share_;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
};

// The network thread's state: one multi handle that runs every transfer of the client. Other threads only hand
// transfers in (Submit) and ask it to stop; both take the mutex and wake the thread.
class DefaultHttpClient::Network final : public host::IResumeSource {
public:
    Network() : multi_(curl_multi_init()) {
        if (!multi_) throw HttpRequestException("curl_multi_init failed");
    }
    ~Network() { curl_multi_cleanup(multi_); }
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // False once stopping: the transfer was not taken.
    bool Submit(const std::shared_ptr<Transfer>& transfer) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return false;
            pending_.push_back(transfer);
        }
        curl_multi_wakeup(multi_);
        return true;
    }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        curl_multi_wakeup(multi_);
    }

    // The async context is ending and frees the coroutines still waiting here: the thread stops without resuming
    // any of them, and this returns once it has let go of their handles.
    void Abandon() override {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        abandoning_ = true;
        curl_multi_wakeup(multi_);
        finished_.wait(lock, [&] { return done_; });
    }

    void Run() {
        while (true) {
            std::vector<std::shared_ptr<Transfer>> incoming;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) break;
                incoming.swap(pending_);
            }
            for (auto& transfer : incoming) Start(std::move(transfer));

            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                CURL* easy = message->easy_handle;
                CURLcode result = message->data.result;
                curl_multi_remove_handle(multi_, easy);
                auto node = active_.extract(easy);
                if (node.empty()) continue;
                std::shared_ptr<Transfer> transfer = std::move(node.mapped());
                transfer->result = result;
                if (result == CURLE_OK) {
                    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer->status);
                    transfer->retryAfter = RetryAfterOf(easy);
                }
                Resume(std::move(transfer));
            }
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        bool abandoning = false;
        {
            std::lock_guard lock(mutex_);
            abandoning = abandoning_;
        }
        if (abandoning) {
            DropEverything();
        } else {
            FailEverything();
        }
        std::lock_guard lock(mutex_);
        done_ = true;
        finished_.notify_all();
    }

private:
    void Start(std::shared_ptr<Transfer> transfer) {
        if (curl_multi_add_handle(multi_, transfer->easy) != CURLM_OK) {
            transfer->failure = "the request could not be started";
            Resume(std::move(transfer));
            return;
        }
        CURL* easy = transfer->easy;
        active_.emplace(easy, std::move(transfer));
    }

    void DropEverything() {
        for (auto& [easy, transfer] : active_) curl_multi_remove_handle(multi_, easy);
        active_.clear();
        std::lock_guard lock(mutex_);
        pending_.clear();
    }

    void FailEverything() {
        auto active = std::move(active_);
        std::vector<std::shared_ptr<Transfer>> pending;
        {
            std::lock_guard lock(mutex_);
            pending.swap(pending_);
        }
        for (auto& [easy, transfer] : active) {
            curl_multi_remove_handle(multi_, easy);
            pending.push_back(std::move(transfer));
        }
        for (auto& transfer : pending) {
            transfer->failure = "the HTTP client was disposed";
            Resume(std::move(transfer));
        }
    }

    // Continues the coroutine that awaited the transfer. With an executor to go back to, the coroutine's last
    // steps (turning the transfer into its result) run right here and its finish posts the awaiter there.
    // Without one, the coroutine moves to the pool so that nobody else's code runs on the network thread.
    static void Resume(std::shared_ptr<Transfer> transfer) {
        std::coroutine_handle<> waiter = transfer->waiter;
        host::IExecutor* executor = transfer->executor;
        transfer.reset();  // from here on the awaiting coroutine alone owns the transfer
        if (executor == nullptr) {
            if (host::AsyncContext* context = host::AsyncContext::Current()) {
                context->Pool().Post(waiter);
                return;
            }
        }
        waiter.resume();
    }

    CURLM* multi_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Transfer>> pending_;  // guarded by mutex_
    bool stopping_ = false;                           // guarded by mutex_
    bool abandoning_ = false;                         // guarded by mutex_
    bool done_ = false;                               // guarded by mutex_
    std::condition_variable finished_;
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> active_;  // network thread only
};

// Suspends the calling coroutine until the network thread has run the transfer.
struct DefaultHttpClient::Perform {
    std::shared_ptr<Network> network;
    std::shared_ptr<Transfer> transfer;

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> awaiting) {
        transfer->waiter = awaiting;
        transfer->executor = host::CurrentExecutor();
        // Copies on the stack: once Submit has taken the transfer, the coroutine may resume on the network
        // thread and free its frame, this awaiter included.
        auto net = network;
        auto t = transfer;
        if (net->Submit(t)) return true;
        t->failure = "the HTTP client was disposed";
        return false;
    }

    void await_resume() const noexcept {}
};

// curl sends a request again, unasked, when a kept-alive connection it reused closes before any answer. A sign-in
// or a follow must reach the service once: a POST takes a connection of its own.
void DefaultHttpClient::NeverResend(Transfer& transfer) {
    curl_easy_setopt(transfer.easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(transfer.easy, CURLOPT_FORBID_REUSE, 1L);
}

ResponseResult DefaultHttpClient::GetResult(Transfer& transfer) {
    return ResponseResult{static_cast<int32_t>(transfer.status), std::move(transfer.responseBody), transfer.retryAfter};
}

std::vector<uint8_t> DefaultHttpClient::GetResultByte(const Transfer& transfer) {
    return std::vector<uint8_t>(transfer.responseBody.begin(), transfer.responseBody.end());
}

DefaultHttpClient::DefaultHttpClient(HttpClientOptions options) : _options(options) {
    // curl reads a time-out of zero as "none", which would let a silent peer hang a request forever.
    if (options.connectTimeout.count() <= 0 || options.requestTimeout.count() <= 0) {
        throw std::invalid_argument("HTTP client time-outs must be positive");
    }
    GlobalInit();
    _cookieContainer = std::make_shared<CookieJar>();
    _handler = std::make_shared<Network>();
    // The thread holds the network state too, so that a client destroyed from a completion that runs on the
    // network thread (no executor anywhere) can let the thread finish on its own.
    _networkThread = std::thread([network = _handler] { network->Run(); });
    if (host::AsyncContext* context = host::AsyncContext::Current()) context->AddResumeSource(_handler);
}

DefaultHttpClient::~DefaultHttpClient() { Dispose(); }

void DefaultHttpClient::Dispose() {
    _handler->Stop();
    if (!_networkThread.joinable()) return;
    if (_networkThread.get_id() == std::this_thread::get_id()) {
        _networkThread.detach();
    } else {
        _networkThread.join();
    }
}

std::shared_ptr<DefaultHttpClient::Transfer> DefaultHttpClient::NewTransfer(std::string_view method,
                                                                            std::string requestUri) const {
    auto t = std::make_shared<Transfer>();
    t->method = std::string(method);
    t->uri = std::move(requestUri);
    t->jar = _cookieContainer;
    t->maxBodyBytes = _options.maxBodyBytes;
    t->easy = curl_easy_init();
    if (!t->easy) throw HttpRequestException(Describe(method, t->uri) + " failed: curl_easy_init failed");

    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, t->uri.c_str());
    curl_easy_setopt(e, CURLOPT_SHARE, _cookieContainer->Handle());
    curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");  // the cookie engine on, with nothing to load
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, _options.maxRedirects);
    // A redirect must not move an https request (a sign-in with its password) to plain http.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, StartsWithNoCase(t->uri, "https:") ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(_options.connectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(_options.requestTimeout.count()));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!_options.trustedRootsPem.empty()) {
        curl_blob roots{const_cast<char*>(_options.trustedRootsPem.data()), _options.trustedRootsPem.size(),
                        CURL_BLOB_COPY};
        curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &roots);
        curl_easy_setopt(e, CURLOPT_CAPATH, static_cast<char*>(nullptr));
    }
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    return t;
}

host::Task<std::string> DefaultHttpClient::GetStringAsync(std::string requestUri) {
    auto t = NewTransfer("GET", std::move(requestUri));
    Perform perform{_handler, t};  // named: GCC 12 mishandles temporaries with destructors in co_await
    co_await perform;
    t->ThrowIfFailed();
    if (t->status < 200 || t->status > 299) {
        throw HttpRequestException(Describe(t->method, t->uri) +
                                       ": response status code does not indicate success: " +
                                       std::to_string(t->status),
                                   static_cast<int32_t>(t->status));
    }
    co_return std::move(t->responseBody);
}

host::Task<ResponseResult> DefaultHttpClient::GetAsync(std::string requestUri) {
    auto t = NewTransfer("GET", std::move(requestUri));
    Perform perform{_handler, t};  // named: GCC 12 mishandles temporaries with destructors in co_await
    co_await perform;
    t->ThrowIfFailed();
    co_return GetResult(*t);
}

host::Task<ResponseResult> DefaultHttpClient::GetAsyncWithHeaders(std::string requestUri, HttpHeaders headers) {
    auto t = NewTransfer("GET", std::move(requestUri));
    for (const auto& [name, value] : headers) t->AddHeader(name, value);
    curl_easy_setopt(t->easy, CURLOPT_HTTPHEADER, t->headers);
    Perform perform{_handler, t};  // named: GCC 12 mishandles temporaries with destructors in co_await
    co_await perform;
    t->ThrowIfFailed();
    co_return GetResult(*t);
}

host::Task<std::vector<uint8_t>> DefaultHttpClient::GetAsyncImage(std::string requestUri) {
    auto t = NewTransfer("GET", std::move(requestUri));
    Perform perform{_handler, t};  // named: GCC 12 mishandles temporaries with destructors in co_await
    co_await perform;
    t->ThrowIfFailed();
    co_return GetResultByte(*t);
}

host::Task<ResponseResult> DefaultHttpClient::PostAsync(std::string requestUri, std::optional<std::string> parameters,
                                                        std::optional<HttpHeaders> headers) {
    auto t = NewTransfer("POST", std::move(requestUri));
    NeverResend(*t);
    if (headers) {
        for (const auto& [name, value] : *headers) t->AddHeader(name, value);
    }
    curl_easy_setopt(t->easy, CURLOPT_POST, 1L);
    if (parameters) {
        t->requestBody = std::move(*parameters);
        t->AddHeader("Content-Type", "application/x-www-form-urlencoded");
    } else {
        // No body at all: curl would otherwise label the empty body as a form.
        t->headers = curl_slist_append(t->headers, "Content-Type:");
    }
    curl_easy_setopt(t->easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->requestBody.size()));
    curl_easy_setopt(t->easy, CURLOPT_POSTFIELDS, t->requestBody.c_str());
    // Large forms would otherwise wait for a "100 Continue" that the service may never send.
    t->headers = curl_slist_append(t->headers, "Expect:");
    curl_easy_setopt(t->easy, CURLOPT_HTTPHEADER, t->headers);

    Perform perform{_handler, t};  // named: GCC 12 mishandles temporaries with destructors in co_await
    co_await perform;
    t->ThrowIfFailed();
    co_return GetResult(*t);
}

host::Task<ResponseResult> DefaultHttpClient::PostAsyncCookies(std::string requestUri, std::optional<std::string>,
                                                               std::optional<HttpHeaders>) {
    auto t = NewTransfer("POST", std::move(requestUri));
    NeverResend(*t);
    curl_easy_setopt(t->easy, CURLOPT_POST, 1L);
    curl_easy_setopt(t->easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(t->easy, CURLOPT_POSTFIELDS, "");
    t->AddHeader("Content-Type", "application/x-www-form-urlencoded");
    t->headers = curl_slist_append(t->headers, "Expect:");
    curl_easy_setopt(t->easy, CURLOPT_HTTPHEADER, t->headers);

    Perform perform{_handler, t};  // named: GCC 12 mishandles temporaries with destructors in co_await
    co_await perform;
    t->ThrowIfFailed();
    co_return GetResult(*t);
}

namespace {

struct CookieLine {
    std::string_view domain;
    bool tailMatch = false;
    std::string_view path;
    bool secure = false;
    long long expires = 0;
    std::string_view name;
    std::string_view value;
};

std::optional<CookieLine> ParseCookieLine(std::string_view line) {
    std::array<std::string_view, 7> fields;
    for (size_t i = 0; i < fields.size(); ++i) {
        size_t tab = line.find('\t');
        if (i + 1 < fields.size()) {
            if (tab == std::string_view::npos) return std::nullopt;
            fields[i] = line.substr(0, tab);
            line.remove_prefix(tab + 1);
        } else {
            fields[i] = line;  // the value may itself hold tabs
        }
    }
    CookieLine c;
    c.domain = fields[0];
    constexpr std::string_view HTTP_ONLY = "#HttpOnly_";
    if (c.domain.substr(0, HTTP_ONLY.size()) == HTTP_ONLY) c.domain.remove_prefix(HTTP_ONLY.size());
    if (!c.domain.empty() && c.domain.front() == '.') c.domain.remove_prefix(1);
    c.tailMatch = fields[1] == "TRUE";
    c.path = fields[2];
    c.secure = fields[3] == "TRUE";
    c.expires = std::atoll(std::string(fields[4]).c_str());
    c.name = fields[5];
    c.value = fields[6];
    return c;
}

bool DomainMatches(std::string_view host, const CookieLine& c) {
    if (EqualsNoCase(host, c.domain)) return true;
    if (!c.tailMatch || host.size() <= c.domain.size()) return false;
    size_t dot = host.size() - c.domain.size() - 1;
    return host[dot] == '.' && EqualsNoCase(host.substr(dot + 1), c.domain);
}

bool PathMatches(std::string_view requestPath, std::string_view cookiePath) {
    if (requestPath.substr(0, cookiePath.size()) != cookiePath) return false;
    return requestPath.size() == cookiePath.size() || cookiePath.back() == '/' ||
           requestPath[cookiePath.size()] == '/';
}

struct UrlParts {
    std::string scheme;
    std::string host;
    std::string path;
};

std::optional<UrlParts> SplitUrl(std::string_view uri) {
    CURLU* url = curl_url();
    if (!url) return std::nullopt;
    std::optional<UrlParts> parts;
    if (curl_url_set(url, CURLUPART_URL, std::string(uri).c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* path = nullptr;
        if (curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(url, CURLUPART_PATH, &path, 0) == CURLUE_OK) {
            parts = UrlParts{scheme, host, path};
        }
        curl_free(scheme);
        curl_free(host);
        curl_free(path);
    }
    curl_url_cleanup(url);
    return parts;
}

}  // namespace

std::vector<std::string> DefaultHttpClient::ExportCookies() const { return _cookieContainer->Lines(); }

void DefaultHttpClient::ImportCookies(const std::vector<std::string>& lines) { _cookieContainer->Add(lines); }

std::optional<std::string> DefaultHttpClient::GetCookieByName(std::string_view requestUri,
                                                              std::string_view name) const {
    std::optional<UrlParts> url = SplitUrl(requestUri);
    if (!url) return std::nullopt;
    std::string host = url->host;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    bool https = EqualsNoCase(url->scheme, "https");
    long long now = static_cast<long long>(std::time(nullptr));

    for (const std::string& line : _cookieContainer->Lines()) {
        std::optional<CookieLine> c = ParseCookieLine(line);
        if (!c || c->name != name) continue;
        if (!DomainMatches(host, *c) || !PathMatches(url->path, c->path)) continue;
        if (c->secure && !https) continue;
        if (c->expires != 0 && c->expires <= now) continue;
        return std::string(c->value);
    }
    return std::nullopt;
}

}  // namespace orbilan
