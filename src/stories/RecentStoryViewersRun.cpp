/*
 * Brings the viewer history up to date from the session's fetched stories, then downloads the
 * pictures it lacks. The merge, the inserts and the sort run without a pause; only the downloads
 * suspend, working through a queue whose entries share ownership of the stored stories.
 */
#include "stories/RecentStoryViewersRun.h"

#include "absl/container/flat_hash_set.h"
#include "session/StoryHistoryFile.h"
#include "stories/MyStoriesRun.h"
#include "stories/RecentStoryViewers.h"

namespace orbilan {

host::Task<bool> RunRecentStoryViewers(InstagramController& session, host::Log& log, host::CancellationToken stop) {
    if (!session.stories) co_return false;
    const StoryList fetched = *session.stories;
    StoryItemDDList& history = session.oldStoriesDD;

    std::vector<StoryPictureToFetch> pictures;
    absl::flat_hash_set<std::string> fresh;
    for (const StoryItem& story : MergeRecentStoryViewers(history, fetched)) {
        std::string url;
        std::shared_ptr<StoryItemDD> stored = StoredStory(story, log, url);
        if (!InsertStoryOnce(history, stored)) continue;
        fresh.insert(stored->Id);
        if (!url.empty()) pictures.push_back({stored, std::move(url)});
    }
    // Stored stories the service still lists whose picture never came or got lost get another try.
    absl::flat_hash_set<std::string> listed;
    for (const StoryItem& story : fetched) {
        if (story.Id && story.DisplayResources && !story.DisplayResources->empty()) listed.insert(*story.Id);
    }
    for (const StoryItem& story : fetched) {
        // Stories inserted above were queued there if they had an address, so they are left out
        // here to avoid a second download.
        if (!story.Id || !listed.contains(*story.Id) || fresh.contains(*story.Id)) continue;
        for (const auto& stored : history) {
            if (stored->Id != *story.Id || !session.IsStoryPictureMissing(*stored)) continue;
            pictures.push_back({stored, story.DisplayResources->front().Src.value_or("")});
            break;
        }
    }
    // Sorting comes before the downloads, so the history is in order while they run; the queue
    // points at the stories, not at positions.
    SortNewestFirst(history);

    host::Task<void> fetching = FetchStoryPictures(session, std::move(pictures), log, stop);
    co_await fetching;
    // False therefore also means cancelled during the downloads; the merged viewers stay in the
    // history.
    co_return !stop.IsCancelled();
}

}  // namespace orbilan
