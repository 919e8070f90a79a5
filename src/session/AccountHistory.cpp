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

AccountHistory HistoryWith(int64_t accountId, const StoredHistories& histories) {
    AccountHistory history;
    history.newFollower = MomentsOf(accountId, histories.newFollowers);
    history.lostFollower = MomentsOf(accountId, histories.lostFollowers);
    history.blockedUser = MomentsOf(accountId, histories.blockedUsers);

    // A story may be stored in more than one history; it counts once.
    std::unordered_set<std::string> counted;
    int64_t newest = 0;
    for (const StoryItemDDList* list : histories.storyLists) {
        if (!list) continue;
        for (const auto& story : *list) {
            if (!story || counted.contains(story->Id)) continue;
            const bool viewed = std::any_of(story->StoryViewers.begin(), story->StoryViewers.end(),
                                            [&](const FollowerPtr& v) { return v && v->Id == accountId; });
            if (!viewed) continue;
            counted.insert(story->Id);
            ++history.storiesViewed;
            if (history.storiesViewed == 1 || story->TakenAtTimestamp > newest) newest = story->TakenAtTimestamp;
        }
    }
    if (history.storiesViewed > 0) {
        history.lastStoryViewed = std::chrono::system_clock::from_time_t(static_cast<std::time_t>(newest));
    }
    return history;
}

AccountHistory HistoryWith(int64_t accountId, InstagramController& session) {
    return HistoryWith(accountId, StoredHistories{session.oldNewFollowersDD, session.oldLostFollowersDD,
                                                  session.oldBlockUsersDD,
                                                  {&session.MyStoriesHistory(), &session.oldStoriesDD}});
}

}  // namespace orbilan
