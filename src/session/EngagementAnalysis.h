#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "service/models/Follower.h"
#include "session/EngagementHistory.h"

namespace orbilan {

struct LikerRank {
    FollowerPtr account;
    int32_t likes = 0;     // posts liked
    int32_t comments = 0;  // comments written
};

struct GhostFollower {
    FollowerPtr account;
    int32_t postsSeen = 0;  // stored posts since it follows (all of them when that is not known)
};

struct DeletedEngagement {
    FollowerPtr account;
    GoneEngagement::Kind kind = GoneEngagement::Kind::Like;
    std::string shortcode;
    std::string thumbnail;
    int64_t at = 0;
    bool isNew = false;  // found since the screen was last left
};

struct LikedOwner {
    FollowerPtr account;
    int32_t posts = 0;  // posts of it the user liked
    std::string thumbnail;  // of the newest of them
};

struct RemovedTag {
    FollowerPtr owner;
    std::string shortcode;
    std::string thumbnail;
    int64_t missingSince = 0;
    bool isNew = false;
};

// Every list of the four engagement screens, as one run left them.
struct EngagementResults {
    std::vector<LikerRank> topLikers;
    std::vector<GhostFollower> ghosts;
    std::vector<DeletedEngagement> deleted;
    std::vector<LikedOwner> likedNotFollowed;
    std::vector<RemovedTag> removedTags;
    int32_t newDeleted = 0;
    int32_t newRemovedTags = 0;
    // Some listing failed at the last run: the figures may be incomplete.
    bool partial = false;
    int64_t run = 0;  // the analysis run that made these (0: none yet)
};

// When followers started following, where known (Unix seconds).
using FollowSince = absl::flat_hash_map<int64_t, int64_t>;

// Likes and comments per account index of the history, counted once for the ranking and the ghosts.
struct EngagementCounts {
    std::vector<uint32_t> likes;
    std::vector<uint32_t> comments;
};
EngagementCounts CountEngagement(const EngagementHistory& history);

// Every account that liked or commented on a stored post, most likes first, then most comments, then by
// user name. Linear in the likes and comments: the history keeps its accounts in name order and by index.
std::vector<LikerRank> RankLikers(const EngagementHistory& history, const EngagementCounts& counts);
std::vector<LikerRank> RankLikers(const EngagementHistory& history);
// Current followers, in their order, that liked and commented on none of the stored posts.
std::vector<GhostFollower> GhostFollowers(const EngagementHistory& history, const EngagementCounts& counts,
                                          const FollowerList& followers, const FollowSince& since);
std::vector<GhostFollower> GhostFollowers(const EngagementHistory& history, const FollowerList& followers,
                                          const FollowSince& since);
// Owners of liked posts that the user does not follow, most posts first (then by user name).
std::vector<LikedOwner> LikedButNotFollowed(const EngagementHistory& history, const FollowerList& followings);
// Newest first.
std::vector<DeletedEngagement> DeletedLikesAndComments(const EngagementHistory& history);
std::vector<RemovedTag> RemovedTags(const EngagementHistory& history);

EngagementResults AnalyseEngagement(const EngagementHistory& history, const FollowerList& followers,
                                    const FollowerList& followings, const FollowSince& since);

}  // namespace orbilan
