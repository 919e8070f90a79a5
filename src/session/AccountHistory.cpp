/*
 * Looks up what the stored histories say about one account. The scan's constructor reads the new,
 * lost and blocked histories at once and keeps pointers to the story lists, which Step then reads
 * in slices until Done. Both HistoryWith functions run such a scan to its end in one call.
 */
#include "session/AccountHistory.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "session/InstagramController.h"

namespace orbilan {
namespace {

std::vector<AccountHistory::Moment> MomentsOf(int64_t accountId, const FollowerDDList& list) {
    std::vector<AccountHistory::Moment> moments;
    for (const FollowerDD& entry : list) {
        if (entry.follower && entry.follower->Id == accountId) moments.push_back(entry.timestamp);
    }
    std::sort(moments.begin(), moments.end());
    return moments;
}

}  // namespace

AccountHistoryScan::AccountHistoryScan(int64_t accountId, const StoredHistories& histories)
    : accountId_(accountId) {
    history_.newFollower = MomentsOf(accountId, histories.newFollowers);
    history_.lostFollower = MomentsOf(accountId, histories.lostFollowers);
    history_.blockedUser = MomentsOf(accountId, histories.blockedUsers);
    // Null lists are dropped here, so Step can dereference what it holds.
    for (const StoryItemDDList* list : histories.storyLists) {
        if (list) lists_.push_back(list);
    }
}

bool AccountHistoryScan::Step(size_t viewerBudget) {
    size_t read = 0;
    // The budget is tested between stories, so a step may overshoot: with a budget of 100 and
    // stories of 80 and 50 viewers it reads both, 130 entries. A budget of 0 reads no story.
    while (!Done() && read < viewerBudget) {
        const StoryItemDDList& list = *lists_[list_];
        if (story_ >= list.size()) {
            ++list_;
            story_ = 0;
            continue;
        }
        const std::shared_ptr<StoryItemDD>& story = list[story_++];
        if (!story) continue;
        read += story->StoryViewers.size();
        // Without a branch per viewer: the pass is bound by memory, not by the viewers it could skip.
        bool viewed = false;
        for (const FollowerPtr& viewer : story->StoryViewers) viewed |= viewer && viewer->Id == accountId_;
        // A story may be stored in more than one history; it counts once.
        if (!viewed || !counted_.insert(story->Id).second) continue;
        ++history_.storiesViewed;
        // The first counted story sets the time whatever it is, so a timestamp of 0 or below is
        // not lost against the initial 0.
        if (history_.storiesViewed == 1 || story->TakenAtTimestamp > newest_) {
            newest_ = story->TakenAtTimestamp;
        }
    }
    // A list read to its end is left now, so the step that reads the last story says so.
    while (!Done() && story_ >= lists_[list_]->size()) {
        ++list_;
        story_ = 0;
    }
    if (!Done()) return false;
    if (history_.storiesViewed > 0) {
        history_.lastStoryViewed = std::chrono::system_clock::from_time_t(static_cast<std::time_t>(newest_));
    }
    return true;
}

AccountHistory HistoryWith(int64_t accountId, const StoredHistories& histories) {
    AccountHistoryScan scan(accountId, histories);
    // With this budget one step reaches the end of the lists, so the result is complete.
    scan.Step(SIZE_MAX);
    return scan.Result();
}

StoredHistories StoredHistoriesOf(InstagramController& session) {
    return StoredHistories{session.oldNewFollowersDD,
                           session.oldLostFollowersDD,
                           session.oldBlockUsersDD,
                           {&session.MyStoriesHistory(), &session.oldStoriesDD}};
}

AccountHistory HistoryWith(int64_t accountId, InstagramController& session) {
    return HistoryWith(accountId, StoredHistoriesOf(session));
}

}  // namespace orbilan
