#pragma once

#include <string>
#include <string_view>

#include "session/EngagementAnalysis.h"
#include "session/export/ListExport.h"

namespace orbilan {

enum class EngagementList { TopLikers, GhostFollowers, DeletedLikesComments, LikedNotFollowed, RemovedTags };
inline constexpr EngagementList ALL_ENGAGEMENT_LISTS[] = {
    EngagementList::TopLikers, EngagementList::GhostFollowers, EngagementList::DeletedLikesComments,
    EngagementList::LikedNotFollowed, EngagementList::RemovedTags};

// "top_likers", "ghost_followers", "deleted_likes_comments", "liked_not_followed", "removed_photo_tags".
std::string_view EngagementListName(EngagementList list);

// One engagement list as it leaves the app, in the order the screens show it: the rankings with their count
// (likes, posts that could have been seen, posts liked), the deleted likes and comments and the removed tags with
// the moment they were found and their new mark.
ExportTable EngagementTable(EngagementList list, const EngagementResults& results);

// One line per engagement screen, in English, for the headless demo and `orbilan run`:
// "Who liked your posts: 57 accounts, 212 ghost followers", "Deleted likes & comments: 2 (2 new)",
// "I like but don't follow: 9 accounts", "Removed photo tags: 1 (1 new)"; each says when figures may be incomplete.
enum class EngagementScreen { WhoLikedYou, DeletedLikesComments, LikedNotFollowed, RemovedTags };
std::string EngagementLine(EngagementScreen screen, const EngagementResults& results);

}  // namespace orbilan
