#pragma once

#include <string_view>
#include <vector>

#include "service/Instagram.h"
#include "service/models/Follower.h"

namespace orbilan {

// The four account lists of each current story, by story index; each keeps the order of its source.
struct ActiveStoryLists {
    std::vector<FollowerList> all;           // the story's viewers as the service lists them
    std::vector<FollowerList> notFollowing;  // viewers that do not follow the user
    std::vector<FollowerList> iDontFollow;   // viewers the user does not follow
    std::vector<FollowerList> notViewed;     // followers that have not viewed the story

    // The list a tab shows: 0 and 2 all viewers, 1 not following, 3 not followed, 4 not viewed; none for an
    // unknown tab or story.
    const FollowerList* ForTab(int story, int tab) const;
};

// Linear in the viewers and followers: membership through hash sets of ids built once.
ActiveStoryLists ComputeActiveStoryLists(const StoryList& stories, const FollowerList& followers,
                                         const FollowerList& followings);

// Ordinal, case-insensitive substring test on UTF-8 text; every text contains the empty filter.
bool ContainsIgnoringCase(std::string_view text, std::string_view filter);

}  // namespace orbilan
