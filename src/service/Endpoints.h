#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/ServiceConfig.h"

namespace orbilan {

// The service's endpoints under one origin. Each function escapes its argument (see Escape) and puts it in place
// of the template's placeholder; an absent argument leaves the placeholder empty.
class Endpoints {
public:
    // Throws std::invalid_argument when the config's origin is refused (see CheckOrigin).
    explicit Endpoints(const ServiceConfig& config);

    // The argument's UTF-8 bytes with space as "+" and, as "%" and two lower-case hexadecimal digits, every byte
    // below 0x20 or above 0x7E and each of @&;:<>=?"'/\!#%+$,{}|^[]`.
    static std::string Escape(std::string_view text);

    const std::string BaseUrl;
    const std::string LoginUrl;
    // The second step of a sign-in with two-factor authentication, and a new code by text message.
    const std::string TwoFactorLoginUrl;
    const std::string TwoFactorResendUrl;

    // A confirmation's challenge at the path the service gave ("/challenge/..."); the JSON form of it with json.
    // Throws std::invalid_argument for a path that would lead elsewhere (another host, a scheme, "..").
    std::string GetChallengeLink(std::string_view path, bool json) const;

    std::string GetAccountPageLink(std::optional<std::string_view> username) const;
    std::string GetUsernameLink() const;
    std::string GetAccountMediasJsonLink(std::optional<std::string_view> variables) const;
    std::string GetAccountFollowersJsonLink(std::optional<std::string_view> variables) const;
    std::string GetAccountFollowingsJsonLink(std::optional<std::string_view> variables) const;
    std::string GetMediaLikesJsonLink(std::optional<std::string_view> variables) const;
    std::string GetMediaCommentsJsonLink(std::optional<std::string_view> variables) const;
    std::string GetTaggedMediasJsonLink(std::optional<std::string_view> variables) const;
    // The first page without a max_id; later ones with the one the page before handed out.
    std::string GetLikedFeedLink(std::optional<std::string_view> maxId) const;
    std::string GetTopSearchLink(std::optional<std::string_view> variables) const;
    std::string GetFollowLink(std::optional<std::string_view> variables) const;
    std::string GetFollowLink(int64_t accountId) const;
    std::string GetUnfollowLink(std::optional<std::string_view> variables) const;
    std::string GetUnfollowLink(int64_t accountId) const;
    std::string GetActivityJsonLink() const;
    std::string GetWebProfileInfoLink(std::optional<std::string_view> username) const;
    std::string GetAccountStoriesJsonLink(std::optional<std::string_view> variables) const;
    std::string GetAccountStoriesLink() const;
    std::string GetOtherUserStoriesJsonLink(std::optional<std::string_view> variables) const;

private:
    std::string Fill(std::string_view templ, std::optional<std::string_view> argument) const;
};

// Writes a GraphQL variables object compactly, members in the order they are added:
//   GraphQlVariables().Add("id", "123").Add("first", 24).Add("after", cursor).ToString()
//   -> {"id":"123","first":24,"after":"..."}
class GraphQlVariables {
public:
    GraphQlVariables& Add(std::string_view name, std::string_view value);
    GraphQlVariables& Add(std::string_view name, const char* value) { return Add(name, std::string_view(value)); }
    GraphQlVariables& Add(std::string_view name, const std::string& value) { return Add(name, std::string_view(value)); }
    GraphQlVariables& Add(std::string_view name, bool value);
    GraphQlVariables& Add(std::string_view name, int64_t value);
    GraphQlVariables& Add(std::string_view name, int value) { return Add(name, static_cast<int64_t>(value)); }
    GraphQlVariables& Add(std::string_view name, const std::vector<int64_t>& values);
    GraphQlVariables& Add(std::string_view name, const std::vector<std::string>& values);
    GraphQlVariables& AddNull(std::string_view name);

    std::string ToString() const { return text_.empty() ? std::string("{}") : text_ + "}"; }

private:
    void BeginMember(std::string_view name);

    std::string text_;  // the members so far, with the opening brace; the closing one is added by ToString
};

}  // namespace orbilan
