#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "session/records/FollowerDD.h"
#include "session/records/StoryItemDD.h"

namespace orbilan {

class InstagramController;

// What the stored histories say about one account and the signed-in user, without asking the service.
struct AccountHistory {
    using Moment = std::chrono::system_clock::time_point;
    // Each oldest first.
    std::vector<Moment> newFollower;
    std::vector<Moment> lostFollower;
    std::vector<Moment> blockedUser;
    // Stored stories (each story once, whichever history holds it) that list the account among their viewers,
    // and when the newest of them was taken.
    int32_t storiesViewed = 0;
    std::optional<Moment> lastStoryViewed;

    bool Empty() const {
        return newFollower.empty() && lostFollower.empty() && blockedUser.empty() && storiesViewed == 0;
    }
};

struct StoredHistories {
    const FollowerDDList& newFollowers;
    const FollowerDDList& lostFollowers;
    const FollowerDDList& blockedUsers;
    std::vector<const StoryItemDDList*> storyLists;
};

AccountHistory HistoryWith(int64_t accountId, const StoredHistories& histories);
// From the session's stored lists: new, lost and blocked histories, my stories (read from its file if no screen
// has yet) and the recent stories. Main thread.
AccountHistory HistoryWith(int64_t accountId, InstagramController& session);

}  // namespace orbilan
