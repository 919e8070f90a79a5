/*
 * Merges freshly fetched stories into the stored history and ranks the accounts that viewed them.
 * MergeMyStories adds unlisted viewers to known stories and puts in new stories whole; a viewer so
 * added may go to one or both ViewerHistory helpers, which mark it at once but change the
 * session's lists only on Commit. The merge returns the downloads still to be made, so the history
 * is complete before any picture arrives. CountStoryViewers reads the stored history alone and
 * sees a run's viewers only after its merge. Account pointers must not be null.
 */
#include "stories/MyStoriesAnalysis.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#include "session/StoryHistoryFile.h"

namespace orbilan {
namespace {

absl::flat_hash_set<int64_t> IdsOf(const FollowerList& accounts) {
    absl::flat_hash_set<int64_t> ids;
    ids.reserve(accounts.size());
    for (const auto& account : accounts) ids.insert(account->Id);
    return ids;
}

// A viewer history that accounts leave and re-enter at the end. The entries re-entered during one merge are
// collected and put in place once, so re-entering stays constant time whatever the history's length.
class ViewerHistory {
public:
    // The list is held by reference and must outlive this object. `mark` selects the flag of
    // Follower that Enter sets.
    ViewerHistory(FollowerDDList& list, bool Follower::*mark) : list_(list), mark_(mark) {}

    // Entering A, B, A leaves the slots empty, B, A, and Commit appends B and then A. The earlier
    // slot is emptied rather than erased so that the indexes in position_ stay valid.
    void Enter(const FollowerPtr& viewer, std::chrono::system_clock::time_point now) {
        (*viewer).*mark_ = true;
        auto [slot, added] = position_.try_emplace(viewer->Id, entered_.size());
        if (!added) {
            entered_[slot->second].reset();
            slot->second = entered_.size();
        }
        entered_.push_back(FollowerDD{viewer, now});
    }

    void Commit() {
        if (entered_.empty()) return;
        // position_ holds every id entered since the last commit, so one pass removes their old
        // entries. It must run before the new ones are appended, or it would remove those too.
        std::erase_if(list_, [&](const FollowerDD& entry) { return position_.contains(entry.follower->Id); });
        for (auto& entry : entered_) {
            if (entry) list_.push_back(std::move(*entry));
        }
        entered_.clear();
        position_.clear();
    }

private:
    FollowerDDList& list_;
    bool Follower::*mark_;
    std::vector<std::optional<FollowerDD>> entered_;
    absl::flat_hash_map<int64_t, size_t> position_;
};

// Empty when there is no resource or the first has no address; the merge takes either as nothing
// to fetch.
std::string FirstPictureUrl(const StoryItem& story) {
    if (!story.DisplayResources || story.DisplayResources->empty()) return {};
    return story.DisplayResources->front().Src.value_or("");
}

}  // namespace

// `url` is overwritten on both paths. A first resource without an address also gives an empty
// `url`, but no warning.
std::shared_ptr<StoryItemDD> StoredStory(const StoryItem& story, host::Log& log, std::string& url) {
    if (story.DisplayResources && !story.DisplayResources->empty()) {
        url = story.DisplayResources->front().Src.value_or("");
        return std::make_shared<StoryItemDD>(story, std::vector<uint8_t>{});
    }
    log.Warning("Story " + story.Id.value_or("") + " has no picture; it is kept without one.");
    url.clear();
    auto stored = std::make_shared<StoryItemDD>();
    stored->Id = story.Id.value_or("");
    stored->TakenAtTimestamp = story.TakenAtTimestamp;
    stored->StoryViewers = story.StoryViewers.value_or(FollowerList{});
    return stored;
}


std::vector<StoryPictureToFetch> MergeMyStories(const MyStoriesHistories& histories, const MyStoriesFetched& fetched,
                                                std::chrono::system_clock::time_point now,
                                                const std::function<bool(const StoryItemDD&)>& pictureMissing,
                                                host::Log& log) {
    const absl::flat_hash_set<int64_t> followerIds = IdsOf(fetched.followers);
    const absl::flat_hash_set<int64_t> followingIds = IdsOf(fetched.followings);
    ViewerHistory hidden(histories.hiddenViewers, &Follower::IsNewNotFollowerViewer);
    ViewerHistory notFollowing(histories.notFollowingViewers, &Follower::IsNewNotFollowingViewer);
    // The two tests are independent, so a viewer with no tie in either direction enters both
    // histories.
    auto check = [&](const FollowerPtr& viewer) {
        if (!followerIds.contains(viewer->Id)) hidden.Enter(viewer, now);
        if (!followingIds.contains(viewer->Id)) notFollowing.Enter(viewer, now);
    };

    // Only the first stored story of an id takes the merge, as a walk in list order would find it.
    absl::flat_hash_map<std::string, std::shared_ptr<StoryItemDD>> storedById;
    storedById.reserve(histories.allStories.size());
    for (const auto& story : histories.allStories) storedById.try_emplace(story->Id, story);

    std::vector<StoryPictureToFetch> pictures;
    for (const StoryItem& story : fetched.stories) {
        if (!story.Id) {
            log.Warning("A fetched story without an id is left out of the history.");
            continue;
        }
        // A named empty list keeps the choice below an lvalue, so the viewers are referred to and
        // not copied.
        const FollowerList noViewers;
        const FollowerList& viewers = story.StoryViewers ? *story.StoryViewers : noViewers;
        auto found = storedById.find(*story.Id);
        if (found != storedById.end()) {
            StoryItemDD& stored = *found->second;
            absl::flat_hash_set<int64_t> listed = IdsOf(stored.StoryViewers);
            for (const FollowerPtr& viewer : viewers) {
                // The set grows with each addition, so a viewer repeated in the fetch is added
                // once. Viewers already stored for this story skip the check, and seeing them
                // again does not move them in the histories.
                if (!listed.insert(viewer->Id).second) continue;
                stored.StoryViewers.push_back(viewer);
                check(viewer);
            }
            // Asked at every merge, so a picture whose download failed gets another try as long as
            // its story is still fetched.
            if (pictureMissing(stored)) {
                std::string url = FirstPictureUrl(story);
                if (!url.empty()) pictures.push_back({found->second, std::move(url)});
            }
            continue;
        }
        // Repeats are not filtered here; Enter keeps only the last entry of an account.
        for (const FollowerPtr& viewer : viewers) check(viewer);
        std::string url;
        std::shared_ptr<StoryItemDD> stored = StoredStory(story, log, url);
        histories.allStories.insert(histories.allStories.begin(), stored);
        // Registers the new story so that a repeat of its id later in the same fetch merges into
        // it instead of adding a second one.
        storedById.emplace(*story.Id, stored);
        if (!url.empty()) pictures.push_back({std::move(stored), std::move(url)});
    }
    // Up to here neither viewer history has changed; without these calls the entries of this merge
    // would be lost.
    hidden.Commit();
    notFollowing.Commit();
    SortNewestFirst(histories.allStories);
    return pictures;
}

// The viewer lists A, B and B, B, C count A 1, B 2, C 1: the second B of the second story finds
// that story in its own lastStory and is skipped. The sort then gives B, A, C.
std::vector<LikesCount> CountStoryViewers(const StoryItemDDList& allStories) {
    std::vector<LikesCount> ranking;
    struct Seen {
        // An index and not a pointer, because ranking may reallocate as it grows.
        size_t entry;
        size_t lastStory;
    };
    absl::flat_hash_map<int64_t, Seen> seen;
    for (size_t storyIndex = 0; storyIndex < allStories.size(); ++storyIndex) {
        for (const FollowerPtr& viewer : allStories[storyIndex]->StoryViewers) {
            auto [slot, added] = seen.try_emplace(viewer->Id, Seen{ranking.size(), storyIndex});
            if (added) {
                ranking.emplace_back(viewer, 1);
                continue;
            }
            // A story that lists an account twice counts once for it.
            if (slot->second.lastStory == storyIndex) continue;
            slot->second.lastStory = storyIndex;
            ++ranking[slot->second.entry].likesCount;
        }
    }
    // The sort must be stable to keep ties in the order of first meeting, and must come last
    // because it invalidates the indexes in `seen`.
    std::stable_sort(ranking.begin(), ranking.end(),
                     [](const LikesCount& a, const LikesCount& b) { return a.likesCount > b.likesCount; });
    return ranking;
}

}  // namespace orbilan
