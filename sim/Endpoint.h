#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sim {

// The service's endpoints as the simulator tells them apart; faults and recorded requests name them.
enum class Endpoint {
    Any,
    Home,
    Login,
    Username,
    Profile,
    Followers,
    Followings,
    Medias,
    MediaLikes,
    MediaComments,
    LikedFeed,
    Tagged,
    OwnStories,
    Tray,
    Reels,
    TopSearch,
    Follow,
    Unfollow,
    Activity,
    WebProfileInfo,
    Picture,
    TwoFactorLogin,
    TwoFactorResend,
    Challenge,
    Unknown,
};

std::string_view ToString(Endpoint endpoint);
// Accepts the names ToString gives ("followers", "ownStories", ...); nullopt for anything else.
std::optional<Endpoint> EndpointFromString(std::string_view name);

// The query hashes and ids the service's GraphQL endpoint answers to.
inline constexpr std::string_view USERNAME_QUERY_HASH = "be74df6f00b60e676929508979bee98c";
inline constexpr std::string_view MEDIAS_QUERY_HASH = "42323d64886122307be10013ad2dcc44";
inline constexpr std::string_view FOLLOWERS_QUERY_HASH = "c76146de99bb02f6415203be841dd25a";
inline constexpr std::string_view FOLLOWINGS_QUERY_HASH = "d04b0a864b4b54837c0d870b0e77e076";
inline constexpr std::string_view MEDIA_LIKES_QUERY_HASH = "d5d763b1e2acf209d62d22d184488e57";
inline constexpr std::string_view MEDIA_COMMENTS_QUERY_HASH = "bc3296d1ce80a24b1b6e40b1e72903f5";
inline constexpr std::string_view TAGGED_QUERY_HASH = "ff260833edf142911047af6024eb634a";
inline constexpr std::string_view OWN_STORIES_QUERY_HASH = "5ff0ea71b469b0c684df3e608a5af0b3";
inline constexpr std::string_view TRAY_QUERY_ID = "17890626976041463";
inline constexpr std::string_view REELS_QUERY_ID = "17873473675158481";

}  // namespace sim
