/*
 * Turns the results of an engagement analysis into export tables and one-line summaries. A table
 * takes its name and column flags from the list kind, and its rows are copied from the matching
 * result vector in the order found there. The small helpers fill either the count or the found
 * moment and new mark, on top of the account columns RowOf supplies. Nothing is kept between
 * calls.
 */
#include "session/export/EngagementExport.h"

#include <chrono>

namespace orbilan {
namespace {

// Takes seconds since the Unix epoch, the zero point of system_clock, so 0 gives 1970-01-01 00:00
// UTC.
std::chrono::system_clock::time_point FromSeconds(int64_t seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

// Needs a non-null account. The timestamp and new mark stay at their defaults, which is harmless
// because the table's flags keep those columns out.
ExportRow Counted(const FollowerPtr& account, int64_t count) {
    ExportRow row = RowOf(*account);
    row.count = count;
    return row;
}

ExportRow Found(const FollowerPtr& account, int64_t at, bool isNew) {
    ExportRow row = RowOf(*account);
    row.timestamp = FromSeconds(at);
    row.isNew = isNew;
    return row;
}

}  // namespace

std::string_view EngagementListName(EngagementList list) {
    switch (list) {
        case EngagementList::TopLikers: return "top_likers";
        case EngagementList::GhostFollowers: return "ghost_followers";
        case EngagementList::DeletedLikesComments: return "deleted_likes_comments";
        case EngagementList::LikedNotFollowed: return "liked_not_followed";
        case EngagementList::RemovedTags: return "removed_photo_tags";
    }
    // Reached only by a value outside the enum; the table name would then be empty.
    return {};
}

ExportTable EngagementTable(EngagementList list, const EngagementResults& results) {
    ExportTable table;
    table.listName = std::string(EngagementListName(list));
    // Found lists and rankings use opposite columns, so one flag settles all three. RemovedTags,
    // for example, gets timestamp and new mark but no count.
    const bool found = list == EngagementList::DeletedLikesComments || list == EngagementList::RemovedTags;
    table.hasCount = !found;
    table.hasTimestamp = table.hasNewMark = found;
    switch (list) {
        case EngagementList::TopLikers:
            for (const auto& r : results.topLikers) table.rows.push_back(Counted(r.account, r.likes));
            break;
        case EngagementList::GhostFollowers:
            for (const auto& r : results.ghosts) table.rows.push_back(Counted(r.account, r.postsSeen));
            break;
        case EngagementList::LikedNotFollowed:
            for (const auto& r : results.likedNotFollowed) table.rows.push_back(Counted(r.account, r.posts));
            break;
        case EngagementList::DeletedLikesComments:
            for (const auto& r : results.deleted) table.rows.push_back(Found(r.account, r.at, r.isNew));
            break;
        case EngagementList::RemovedTags:
            for (const auto& r : results.removedTags) table.rows.push_back(Found(r.owner, r.missingSince, r.isNew));
            break;
    }
    return table;
}

// The new figures come from the totals stored in the results, not from recounting isNew over the
// entries.
std::string EngagementLine(EngagementScreen screen, const EngagementResults& r) {
    const std::string partial = r.partial ? " (figures may be incomplete)" : "";
    switch (screen) {
        case EngagementScreen::WhoLikedYou:
            return "Who liked your posts: " + std::to_string(r.topLikers.size()) + " accounts, " +
                   std::to_string(r.ghosts.size()) + " ghost followers" + partial;
        case EngagementScreen::DeletedLikesComments:
            return "Deleted likes & comments: " + std::to_string(r.deleted.size()) + " (" +
                   std::to_string(r.newDeleted) + " new)" + partial;
        case EngagementScreen::LikedNotFollowed:
            return "I like but don't follow: " + std::to_string(r.likedNotFollowed.size()) + " accounts" + partial;
        case EngagementScreen::RemovedTags:
            return "Removed photo tags: " + std::to_string(r.removedTags.size()) + " (" +
                   std::to_string(r.newRemovedTags) + " new)" + partial;
    }
    return {};
}

}  // namespace orbilan
