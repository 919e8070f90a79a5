/*
 * Keeps a history of who viewed which story and turns it into rows for display. The merge sets
 * marks on the shared viewer objects and hands back the stories it did not find; the caller builds
 * records from those and adds them through InsertStoryOnce, and RecentViewerRows later reads the
 * marks back.
 */
#include "stories/RecentStoryViewers.h"

#include <algorithm>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"

namespace orbilan {

StoryList MergeRecentStoryViewers(StoryItemDDList& history, const StoryList& fetched) {
    absl::flat_hash_map<std::string, StoryItemDD*> storedById;
    storedById.reserve(history.size());
    for (const auto& story : history) {
        // These plain pointers hold because the loop below grows the stories' viewer lists, not
        // the history itself. Of two stored stories with one Id, the first is indexed.
        if (story) storedById.try_emplace(story->Id, story.get());
    }
    StoryList newStories;
    for (const StoryItem& story : fetched) {
        // A story without an id cannot be told from another one later; the my-stories merge skips it alike.
        if (!story.Id) continue;
        const FollowerList noViewers;
        const FollowerList& viewers = story.StoryViewers ? *story.StoryViewers : noViewers;
        auto found = storedById.find(*story.Id);
        if (found == storedById.end()) {
            for (const auto& viewer : viewers) {
                if (viewer) viewer->IsRecentStoryViewer = true;
            }
            // The index does not learn of new stories, so an id fetched twice is returned twice;
            // InsertStoryOnce turns the second away.
            newStories.push_back(story);
            continue;
        }
        StoryItemDD& stored = *found->second;
        absl::flat_hash_set<int64_t> storedViewers;
        storedViewers.reserve(stored.StoryViewers.size() + viewers.size());
        // This runs even when the fetched story has no viewer list. A stored story that is no
        // longer fetched keeps its old marks.
        for (const auto& viewer : stored.StoryViewers) {
            viewer->IsRecentStoryViewer = false;
            storedViewers.insert(viewer->Id);
        }
        for (const auto& viewer : viewers) {
            // The insert tests and records at once: with 1 and 2 stored and 2, 3, 3 fetched, only
            // one 3 is appended and marked.
            if (!viewer || !storedViewers.insert(viewer->Id).second) continue;
            viewer->IsRecentStoryViewer = true;
            stored.StoryViewers.push_back(viewer);
        }
    }
    return newStories;
}

bool InsertStoryOnce(StoryItemDDList& history, std::shared_ptr<StoryItemDD> story) {
    const bool stored = std::any_of(history.begin(), history.end(),
                                    [&](const auto& existing) { return existing && existing->Id == story->Id; });
    if (stored) return false;
    history.insert(history.begin(), std::move(story));
    return true;
}

std::vector<RecentViewerRow> RecentViewerRows(const StoryItemDDList& history) {
    std::vector<RecentViewerRow> marked;
    std::vector<RecentViewerRow> rest;
    rest.reserve(static_cast<size_t>(StoredViewerCount(history)));
    for (const auto& story : history) {
        if (!story) continue;
        for (const auto& viewer : story->StoryViewers) {
            RecentViewerRow row{story, viewer, viewer->IsRecentStoryViewer};
            (row.isNew ? marked : rest).push_back(std::move(row));
        }
    }
    // With story A viewed by 1 (marked) and 2, then story B by 3 (marked), the marked rows 1, 3
    // become 3, 1 and the result is 3, 1, 2.
    std::reverse(marked.begin(), marked.end());
    marked.insert(marked.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    return marked;
}

int64_t StoredViewerCount(const StoryItemDDList& history) {
    int64_t count = 0;
    for (const auto& story : history) {
        if (story) count += static_cast<int64_t>(story->StoryViewers.size());
    }
    return count;
}

}  // namespace orbilan
