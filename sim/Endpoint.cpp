/*
 * Maps endpoints to their text names and back by scanning one shared table, so a name that
 * ToString gives for a listed endpoint is read back as that same endpoint. Matching is exact,
 * including case.
 */
#include "sim/Endpoint.h"

#include <array>
#include <utility>

namespace sim {

namespace {

// The size is spelled out: an extra row without raising 25 won't compile, while a raised count
// without a row adds an Any entry with an empty name, which EndpointFromString("") would then
// find.
constexpr std::array<std::pair<Endpoint, std::string_view>, 25> NAMES{{
    {Endpoint::Any, "any"},
    {Endpoint::Home, "home"},
    {Endpoint::Login, "login"},
    {Endpoint::Username, "username"},
    {Endpoint::Profile, "profile"},
    {Endpoint::Followers, "followers"},
    {Endpoint::Followings, "followings"},
    {Endpoint::Medias, "medias"},
    {Endpoint::MediaLikes, "mediaLikes"},
    {Endpoint::MediaComments, "mediaComments"},
    {Endpoint::LikedFeed, "likedFeed"},
    {Endpoint::Tagged, "tagged"},
    {Endpoint::OwnStories, "ownStories"},
    {Endpoint::Tray, "tray"},
    {Endpoint::Reels, "reels"},
    {Endpoint::TopSearch, "topSearch"},
    {Endpoint::Follow, "follow"},
    {Endpoint::Unfollow, "unfollow"},
    {Endpoint::Activity, "activity"},
    {Endpoint::WebProfileInfo, "webProfileInfo"},
    {Endpoint::Picture, "picture"},
    {Endpoint::TwoFactorLogin, "twoFactorLogin"},
    {Endpoint::TwoFactorResend, "twoFactorResend"},
    {Endpoint::Challenge, "challenge"},
    {Endpoint::Unknown, "unknown"},
}};

}  // namespace

std::string_view ToString(Endpoint endpoint) {
    for (const auto& [value, name] : NAMES) {
        if (value == endpoint) return name;
    }
    return "unknown";
}

// An empty or differently cased name, such as "Home", gives nullopt.
std::optional<Endpoint> EndpointFromString(std::string_view name) {
    for (const auto& [value, text] : NAMES) {
        if (text == name) return value;
    }
    return std::nullopt;
}

}  // namespace sim
