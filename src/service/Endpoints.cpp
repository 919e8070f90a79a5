#include "service/Endpoints.h"

#include <charconv>
#include <stdexcept>

namespace orbilan {

namespace {

constexpr std::string_view PLACEHOLDER = "{0}";

constexpr std::string_view ACCOUNT_PAGE = "/{0}";
// Stored already escaped and sent as written: {"has_threaded_comments":true}.
constexpr std::string_view USERNAME =
    "/graphql/query/?query_hash=be74df6f00b60e676929508979bee98c&variables=%7B%22has_threaded_comments%22%3Atrue%7D";
constexpr std::string_view ACCOUNT_MEDIAS = "/graphql/query/?query_hash=42323d64886122307be10013ad2dcc44&variables={0}";
constexpr std::string_view ACCOUNT_FOLLOWERS =
    "/graphql/query/?query_hash=c76146de99bb02f6415203be841dd25a&variables={0}";
constexpr std::string_view ACCOUNT_FOLLOWINGS =
    "/graphql/query/?query_hash=d04b0a864b4b54837c0d870b0e77e076&variables={0}";
constexpr std::string_view MEDIA_LIKES = "/graphql/query/?query_hash=d5d763b1e2acf209d62d22d184488e57&variables={0}";
constexpr std::string_view MEDIA_COMMENTS =
    "/graphql/query/?query_hash=bc3296d1ce80a24b1b6e40b1e72903f5&variables={0}";
constexpr std::string_view TAGGED_MEDIAS = "/graphql/query/?query_hash=ff260833edf142911047af6024eb634a&variables={0}";
// Like the profile endpoint, the liked feed wants the web application id in "x-ig-app-id".
constexpr std::string_view LIKED_FEED = "/api/v1/feed/liked/?max_id={0}";
constexpr std::string_view TOP_SEARCH = "/web/search/topsearch/?context=blended&query={0}&include_reel=false";
constexpr std::string_view FOLLOW = "/web/friendships/{0}/follow/";
constexpr std::string_view UNFOLLOW = "/web/friendships/{0}/unfollow/";
constexpr std::string_view ACTIVITY = "/accounts/activity/?__a=1&include_reel=true";
// The JSON profile the service's own web client asks for; it wants the web application id in "x-ig-app-id".
constexpr std::string_view WEB_PROFILE_INFO = "/api/v1/users/web_profile_info/?username={0}";
constexpr std::string_view ACCOUNT_STORIES =
    "/graphql/query/?query_hash=5ff0ea71b469b0c684df3e608a5af0b3&variables={0}";
// Stored already escaped: an empty JSON array.
constexpr std::string_view LINK_GET_STORIES = "/graphql/query/?query_id=17890626976041463&variables=%5B%5D";
constexpr std::string_view OTHER_USER_STORIES = "/graphql/query/?query_id=17873473675158481&variables={0}";

// Includes % and +, the two characters that Escape itself writes, so that literal ones in the text
// stay distinct from escapes and from spaces.
constexpr std::string_view RESERVED = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
constexpr char HEX[] = "0123456789abcdef";

// Appends text as a quoted JSON string. Bytes from 0x20 up, other than the quote and the
// backslash, are copied unchanged, so multi-byte UTF-8 sequences stay whole.
void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        // Plain char may be signed; without the cast a byte such as 0xC3 could be negative, pass
        // the test below 0x20 and index HEX out of range.
        unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += HEX[byte >> 4];
                    out += HEX[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void AppendInteger(std::string& out, int64_t value) {
    // The longest int64_t value, the minimum, takes 20 characters with its sign, so to_chars can't
    // run out of room and its error code needs no check. It writes no terminator, hence the append
    // by range.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

}  // namespace

Endpoints::Endpoints(const ServiceConfig& config)
    : BaseUrl(CheckOrigin(config.webOrigin)),
      LoginUrl(BaseUrl + "/accounts/login/ajax/"),
      TwoFactorLoginUrl(BaseUrl + "/accounts/login/ajax/two_factor/"),
      TwoFactorResendUrl(BaseUrl + "/accounts/send_two_factor_login_sms/") {}

std::string Endpoints::GetChallengeLink(std::string_view path, bool json) const {
    if (path.starts_with(BaseUrl + "/")) path.remove_prefix(BaseUrl.size());
    // The path comes from an answer: it may only name a page of this origin.
    const bool plain = path.starts_with("/") && !path.starts_with("//") &&
                       path.find_first_of("\\?#%@ \r\n\t") == std::string_view::npos &&
                       path.find("..") == std::string_view::npos;
    if (!plain) throw std::invalid_argument("The confirmation's address is no page of the service");
    return BaseUrl + std::string(path) + (json ? "?__a=1" : "");
}

// Not idempotent: a second pass turns "%7b" into "%257b", so callers hand over raw text.
std::string Endpoints::Escape(std::string_view text) {
    std::string out;
    // A byte grows to three characters at most, so the string never has to reallocate.
    out.reserve(text.size() * 3);
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == ' ') {
            out += '+';
        } else if (byte < 0x20 || byte > 0x7E || RESERVED.find(c) != std::string_view::npos) {
            out += '%';
            out += HEX[byte >> 4];
            out += HEX[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// The template must contain the placeholder. Without it, find returns npos, npos + 3 wraps round
// to 2, and the template's tail would be appended a second time. The search runs before the
// argument is inserted, so a "{0}" inside the argument is not replaced.
std::string Endpoints::Fill(std::string_view templ, std::optional<std::string_view> argument) const {
    size_t at = templ.find(PLACEHOLDER);
    std::string url = BaseUrl;
    url += templ.substr(0, at);
    if (argument) url += Escape(*argument);
    url += templ.substr(at + PLACEHOLDER.size());
    return url;
}

std::string Endpoints::GetAccountPageLink(std::optional<std::string_view> username) const {
    return Fill(ACCOUNT_PAGE, username);
}
std::string Endpoints::GetUsernameLink() const { return BaseUrl + std::string(USERNAME); }
std::string Endpoints::GetAccountMediasJsonLink(std::optional<std::string_view> variables) const {
    return Fill(ACCOUNT_MEDIAS, variables);
}
std::string Endpoints::GetAccountFollowersJsonLink(std::optional<std::string_view> variables) const {
    return Fill(ACCOUNT_FOLLOWERS, variables);
}
std::string Endpoints::GetAccountFollowingsJsonLink(std::optional<std::string_view> variables) const {
    return Fill(ACCOUNT_FOLLOWINGS, variables);
}
std::string Endpoints::GetMediaLikesJsonLink(std::optional<std::string_view> variables) const {
    return Fill(MEDIA_LIKES, variables);
}
std::string Endpoints::GetMediaCommentsJsonLink(std::optional<std::string_view> variables) const {
    return Fill(MEDIA_COMMENTS, variables);
}
std::string Endpoints::GetTaggedMediasJsonLink(std::optional<std::string_view> variables) const {
    return Fill(TAGGED_MEDIAS, variables);
}
std::string Endpoints::GetLikedFeedLink(std::optional<std::string_view> maxId) const {
    if (!maxId || maxId->empty()) return BaseUrl + "/api/v1/feed/liked/";
    return Fill(LIKED_FEED, maxId);
}
std::string Endpoints::GetTopSearchLink(std::optional<std::string_view> variables) const {
    return Fill(TOP_SEARCH, variables);
}
std::string Endpoints::GetFollowLink(std::optional<std::string_view> variables) const {
    return Fill(FOLLOW, variables);
}
std::string Endpoints::GetFollowLink(int64_t accountId) const { return GetFollowLink(std::to_string(accountId)); }
std::string Endpoints::GetUnfollowLink(std::optional<std::string_view> variables) const {
    return Fill(UNFOLLOW, variables);
}
std::string Endpoints::GetUnfollowLink(int64_t accountId) const { return GetUnfollowLink(std::to_string(accountId)); }
std::string Endpoints::GetActivityJsonLink() const { return BaseUrl + std::string(ACTIVITY); }
std::string Endpoints::GetWebProfileInfoLink(std::optional<std::string_view> username) const {
    return Fill(WEB_PROFILE_INFO, username);
}
std::string Endpoints::GetAccountStoriesJsonLink(std::optional<std::string_view> variables) const {
    return Fill(ACCOUNT_STORIES, variables);
}
std::string Endpoints::GetAccountStoriesLink() const { return BaseUrl + std::string(LINK_GET_STORIES); }
std::string Endpoints::GetOtherUserStoriesJsonLink(std::optional<std::string_view> variables) const {
    return Fill(OTHER_USER_STORIES, variables);
}

// Empty text marks the first member, which opens the object; later ones get a comma. Each caller
// must append exactly one value afterwards. Names aren't checked for duplicates, so adding one
// twice writes it twice.
void GraphQlVariables::BeginMember(std::string_view name) {
    text_ += text_.empty() ? '{' : ',';
    AppendJsonString(text_, name);
    text_ += ':';
}

GraphQlVariables& GraphQlVariables::Add(std::string_view name, std::string_view value) {
    BeginMember(name);
    AppendJsonString(text_, value);
    return *this;
}

// A string literal converts to bool more readily than to string_view; the const char* overload in
// the class keeps literals from landing here.
GraphQlVariables& GraphQlVariables::Add(std::string_view name, bool value) {
    BeginMember(name);
    text_ += value ? "true" : "false";
    return *this;
}

// Written as a bare number; an id that has to be a JSON string goes through the text overload
// instead.
GraphQlVariables& GraphQlVariables::Add(std::string_view name, int64_t value) {
    BeginMember(name);
    AppendInteger(text_, value);
    return *this;
}

// An empty vector still writes the member, as [].
GraphQlVariables& GraphQlVariables::Add(std::string_view name, const std::vector<int64_t>& values) {
    BeginMember(name);
    text_ += '[';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text_ += ',';
        AppendInteger(text_, values[i]);
    }
    text_ += ']';
    return *this;
}

GraphQlVariables& GraphQlVariables::Add(std::string_view name, const std::vector<std::string>& values) {
    BeginMember(name);
    text_ += '[';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text_ += ',';
        AppendJsonString(text_, values[i]);
    }
    text_ += ']';
    return *this;
}

// Keeps the member in the object with an explicit null, unlike leaving it out.
GraphQlVariables& GraphQlVariables::AddNull(std::string_view name) {
    BeginMember(name);
    text_ += "null";
    return *this;
}

}  // namespace orbilan
