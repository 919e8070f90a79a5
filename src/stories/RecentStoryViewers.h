#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "service/Instagram.h"
#include "session/StoryHistoryFile.h"  // SortNewestFirst, the order both story files are written in
#include "session/records/StoryItemDD.h"

namespace orbilan {

// Merges the fetched stories into the recent-viewers history: a viewer listed for the first time since the
// last opening gets the recent mark (IsRecentStoryViewer); a stored story first has its old marks cleared.
// Yields the fetched stories that are not stored yet, their viewers marked, for their pictures to be fetched.
// Lookups go through hash indexes, so the merge is linear in the stories and viewers.
StoryList MergeRecentStoryViewers(StoryItemDDList& history, const StoryList& fetched);

// Puts a story at the front of the history unless a story with its Id is there already (two openings whose
// downloads overlap must not store it twice). Yields whether it was inserted.
bool InsertStoryOnce(StoryItemDDList& history, std::shared_ptr<StoryItemDD> story);

// One row per viewer per stored story, newest story first; the rows of marked viewers stand on top, the one
// met last first, as if each had been moved to the top when it was made.
struct RecentViewerRow {
    std::shared_ptr<StoryItemDD> story;
    FollowerPtr viewer;
    bool isNew = false;
};
std::vector<RecentViewerRow> RecentViewerRows(const StoryItemDDList& history);

// The number of viewers stored over all stories, as the dashboard shows it.
int64_t StoredViewerCount(const StoryItemDDList& history);

}  // namespace orbilan
