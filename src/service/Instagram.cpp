#include "service/Instagram.h"

#include <cstdio>
#include <stdexcept>

#include "service/ServiceAnswers.h"
#include "service/exceptions/InstagramException.h"
#include "service/exceptions/InstagramNotFoundException.h"
#include "service/exceptions/SignInRefused.h"
#include "service/json/JsonDocument.h"
#include "service/json/Mappings.h"
#include "service/models/AuthModel.h"

namespace orbilan {

namespace {

constexpr std::string_view DEFAULT_USER_AGENT =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_13_4) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/66.0.3359.139 Safari/537.36";

// The first `prefix(.*?)suffix` on one line, as a lazy pattern without the dot-all option finds it.
std::optional<std::string_view> FindOnOneLine(std::string_view text, std::string_view prefix,
                                              std::string_view suffix) {
    // A prefix whose suffix lies beyond a line break is skipped and the search resumes one
    // character later. In "a=1\na=2;" with "a=" and ";", the first hit has its newline at 3 before
    // the suffix at 7, so the second hit wins and gives "2".
    for (std::size_t start = text.find(prefix); start != std::string_view::npos;
         start = text.find(prefix, start + 1)) {
        std::size_t from = start + prefix.size();
        std::size_t end = text.find(suffix, from);
        std::size_t newline = text.find('\n', from);
        if (end != std::string_view::npos && (newline == std::string_view::npos || end < newline)) {
            // The view points into text, so callers copy it into a std::string before the page
            // body goes away.
            return text.substr(from, end - from);
        }
    }
    return std::nullopt;
}

}  // namespace

// The log and the clock are held by reference and must outlive the client.
Instagram::Instagram(std::shared_ptr<IHttpClient> httpClient, host::Log& log, host::IClock& clock,
                     const ServiceConfig& config, std::string username, std::string password)
    : UserAgent(DEFAULT_USER_AGENT),
      _httpClient(std::move(httpClient)),
      _log(log),
      _clock(clock),
      _config(config),
      _endpoints(config),
      _username(std::move(username)),
      _password(std::move(password)) {}

host::Task<void> Instagram::Login() {
    IsLoggedIn = false;
    co_await FetchToken();
    HttpHeaders loginHeaders = SignInHeaders();
    Request post = [this, loginHeaders] {
        return _httpClient->PostAsync(_endpoints.LoginUrl, BuildLoginForm(_username, _password), loginHeaders);
    };
    ResponseResult response = co_await Send("sign-in", std::move(post));
    if (response.Code != 200) co_await RefuseSignIn(response);
    co_await AcceptSignIn(response);
}

host::Task<void> Instagram::FetchToken() {
    std::string home = co_await SendGetString("home page", _endpoints.BaseUrl);
    std::optional<std::string_view> pageToken = FindOnOneLine(home, "csrf_token\":\"", "\"");
    _csrfToken = std::string(pageToken.value_or(std::string_view()));
    // Newer home pages carry no shared data at all; the token is then only in the cookie the page sets.
    if (!pageToken && home.find("_sharedData") == std::string::npos) {
        _csrfToken = _httpClient->GetCookieByName(_endpoints.BaseUrl + "/", "csrftoken").value_or("");
    }
}

HttpHeaders Instagram::SignInHeaders() {
    HttpHeaders headers{
        {"referer", _endpoints.BaseUrl + "/"},
        {"X-CSRFToken", _csrfToken},
        {"user-agent", UserAgent},
    };
    SetHeaders(headers);
    return headers;
}

host::Task<void> Instagram::AcceptSignIn(const ResponseResult& response) {
    AuthModel auth = answers::ReadSignIn(response.ResponseBody);
    if (!auth.authenticated) {
        _log.Info("authModel.authenticated false");
        co_return;
    }
    if (!auth.userId) throw std::runtime_error("The sign-in answer has no userId");
    userId = PurpleParseStringConverter::Parse(*auth.userId);
    IsLoggedIn = true;
    username = co_await GetUsername();
}

host::Task<std::optional<std::string>> Instagram::GetUsername() {
    std::string body = co_await SendGetString("user name", _endpoints.GetUsernameLink());
    std::optional<std::string> result = answers::ReadUsername(body);
    if (result && result->empty()) {
        _log.Error("Found username, but its empty");
        throw std::runtime_error("");
    }
    co_return result;
}

host::Task<std::optional<User>> Instagram::GetAccount(std::string accountUsername) {
    AccountLookup lookup = co_await LookUpAccount(std::move(accountUsername));
    co_return std::move(lookup.user);
}

host::Task<AccountLookup> Instagram::LookUpAccount(std::string accountUsername) {
    AccountLookup lookup;
    try {
        ResponseResult response = co_await SendGet("profile page", _endpoints.GetAccountPageLink(accountUsername));
        CheckStatusCode(response, _log);
        // The profile's place on the page has moved over the years: the shared data first, then the later
        // script of newer pages, then the JSON endpoint that the service's own web client asks.
        std::optional<std::string> sharedData = ExtractSharedDataFromBodyAsString(response.ResponseBody);
        if (sharedData) lookup.user = answers::ReadProfileIfPresent(*sharedData);
        if (!lookup.user) {
            if (std::optional<std::string> later = ExtractAdditionalDataFromBody(response.ResponseBody)) {
                lookup.user = answers::ReadLaterProfile(*later);
            }
        }
        if (!lookup.user) {
            HttpHeaders appId;
            appId.emplace_back("x-ig-app-id", _config.appId);
            Request get = [this, url = _endpoints.GetWebProfileInfoLink(accountUsername), appId] {
                return _httpClient->GetAsyncWithHeaders(url, appId);
            };
            ResponseResult api = co_await Send("profile", std::move(get));
            CheckStatusCode(api, _log);
            lookup.user = answers::ReadWebProfileInfo(api.ResponseBody);
        }
    } catch (const InstagramNotFoundException& e) {
        _log.Info(e.what());
        lookup.notFound = true;
        lookup.failure = FailureOf(e);
    } catch (const std::exception& e) {
        _log.Info(e.what());
        lookup.failure = FailureOf(e);
    }
    co_return lookup;
}

std::optional<std::string> Instagram::ExtractAdditionalDataFromBody(std::string_view body) {
    std::optional<std::string_view> call = FindOnOneLine(body, "window.__additionalDataLoaded(", ");</script>");
    if (!call || call->empty()) return std::nullopt;
    // The page's path in quotes, a comma, then the data.
    const char quote = call->front();
    if (quote != '\'' && quote != '"') return std::nullopt;
    const std::size_t closing = call->find(quote, 1);
    if (closing == std::string_view::npos) return std::nullopt;
    const std::size_t comma = call->find(',', closing + 1);
    if (comma == std::string_view::npos) return std::nullopt;
    return std::string(call->substr(comma + 1));
}

std::optional<std::string> Instagram::ExtractSharedDataFromBodyAsString(std::string_view body) {
    // The end marker includes the closing script tag, so semicolons inside the data do not cut it
    // short: from "_sharedData = {"a":"x;y"};</script>" comes {"a":"x;y"}.
    std::optional<std::string_view> data = FindOnOneLine(body, "_sharedData = ", ";</script>");
    if (!data) return std::nullopt;
    return std::string(*data);
}

void Instagram::CheckStatusCode(const ResponseResult& response, host::Log& log) {
    log.Info("Response Code Query: " + std::to_string(response.Code));
    if (response.Code == 200) return;
    if (response.Code == 404) throw InstagramNotFoundException("Account with given username does not exist.");
    // The body stays out of the message: an error page's text is nothing the log or the console should show.
    throw ServiceFailure(FailureOfStatus(response.Code), "Response code is " + std::to_string(response.Code) + ".");
}

HttpHeaders Instagram::Headers() const {
    // The copy is made under the lock because a follow request running at the same time may
    // replace the set.
    std::lock_guard lock(_mutex);
    return _headers;
}

void Instagram::SetHeaders(HttpHeaders headers) {
    std::lock_guard lock(_mutex);
    _headers = std::move(headers);
}

std::string FormUrlEncode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // The bytes are taken as unsigned, since a negative char would make c >> 4 index outside HEX.
    // The two bytes C3 A9 of a UTF-8 "é" become "%C3%A9".
    for (unsigned char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
                     c == '-' || c == '.' || c == '_';
        if (plain) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0x0F];
        }
    }
    return out;
}

std::string BuildLoginForm(std::string_view username, std::string_view password) {
    // Each value is encoded on its own before joining, so a password such as "a&b=c" travels as
    // "a%26b%3Dc" and cannot start a new field.
    return "username=" + FormUrlEncode(username) + "&password=" + FormUrlEncode(password);
}

std::string FormatSeconds(double seconds) {
    char buffer[32];
    // %g drops trailing zeros, so 4.0 prints as "4", and its output fits well within the 32 bytes.
    std::snprintf(buffer, sizeof buffer, "%g", seconds);
    return buffer;
}

}  // namespace orbilan
