#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/models/Follower.h"

namespace orbilan {

// One top-level comment of a post.
struct PostComment {
    std::optional<std::string> Id;
    std::optional<std::string> Text;
    std::int64_t CreatedAt = 0;
    std::optional<Follower> Owner;
};

struct ImageCandidate {
    std::optional<std::string> Url;
    std::int64_t Width = 0;
    std::int64_t Height = 0;
};

struct ImageVersions {
    std::optional<std::vector<ImageCandidate>> Candidates;
};

// The owner of a feed item; the feed names ids "pk".
struct FeedUser {
    std::int64_t Pk = 0;
    std::optional<std::string> Username;
    std::optional<std::string> FullName;
    std::optional<std::string> ProfilePicUrl;
    bool IsPrivate = false;
};

// A post of the liked feed.
struct LikedPost {
    std::int64_t Pk = 0;
    std::optional<std::string> Code;  // the short code
    std::int64_t TakenAt = 0;
    std::optional<ImageVersions> ImageVersions2;
    std::optional<FeedUser> User;
};

}  // namespace orbilan
