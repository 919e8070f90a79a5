#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/async/Cancellation.h"
#include "host/async/Task.h"
#include "service/Instagram.h"
#include "service/models/Media.h"
#include "session/EngagementHistory.h"

namespace orbilan {

struct EngagementSettings {
    int32_t maxPosts = 50;         // the newest posts whose likers and comments are read
    int32_t maxLikedPosts = 1000;  // of the liked feed
    int32_t maxTaggedPosts = 1000;
};

// What a run reads, worked out on the main thread from the downloaded posts and the stored history: every post
// of the window with the listings whose counts changed, the stored posts that left the window, and what is
// stored of the liked feed and the tags, to compare with.
struct EngagementPlan {
    struct PostRead {
        std::string shortcode;
        std::string id;
        std::string thumbnail;
        int64_t takenAt = 0;
        int64_t likeCount = 0;
        int64_t commentCount = 0;
        bool readLikers = false;
        bool readComments = false;
        bool stored = false;
        std::vector<int64_t> storedLikers;
        std::vector<EngagementChange::CommentRef> storedComments;
    };
    int64_t userId = 0;
    int64_t at = 0;
    std::vector<PostRead> posts;
    std::vector<std::string> dropped;
    std::vector<std::string> storedLiked;  // post ids in feed order
    std::vector<std::string> storedTags;   // post ids
};

EngagementPlan PlanEngagement(const EngagementHistory& history, const std::vector<Media>& medias, int64_t userId,
                              int64_t at, const EngagementSettings& settings);

struct EngagementFetch {
    EngagementChange change;
    bool partial = false;  // some listing failed; nothing of it went into the change
    int32_t postsRead = 0;  // posts whose likers or comments were asked
};

// Reads what the plan says, on the executor it is awaited from, and turns it into a change. A listing that
// fails leaves its post as stored (its count too, so the next run reads it again) and marks the fetch partial:
// nothing read in part is ever taken for gone. Throws OperationCancelled once `gone` is cancelled.
host::Task<EngagementFetch> FetchEngagement(Instagram& client, EngagementPlan plan, EngagementSettings settings,
                                            host::CancellationToken gone);

// Keeps of the change's accounts those the history lacks or holds with other details. Main thread.
void KeepChangedAccounts(const EngagementHistory& history, EngagementChange& change);

}  // namespace orbilan
