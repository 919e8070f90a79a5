#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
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

// The same lookup a slice at a time, for the main thread, which must not be held for long: the new, lost and
// blocked histories are read when it is made (a pass over their entries), the story histories by Step, which
// reads whole stories until it has read `viewerBudget` viewer entries. The story lists must outlive the scan.
// Between steps they are read as they are then: a story stored meanwhile is read if its list is still being
// read, and a story held twice counts once.
class AccountHistoryScan {
public:
    AccountHistoryScan(int64_t accountId, const StoredHistories& histories);
    // True once every story has been read.
    bool Step(size_t viewerBudget);
    bool Done() const { return list_ >= lists_.size(); }
    // Complete once Done().
    const AccountHistory& Result() const { return history_; }

private:
    int64_t accountId_;
    AccountHistory history_;
    std::vector<const StoryItemDDList*> lists_;
    size_t list_ = 0;   // the list being read
    size_t story_ = 0;  // the next story in it
    std::unordered_set<std::string> counted_;
    int64_t newest_ = 0;
};

AccountHistory HistoryWith(int64_t accountId, const StoredHistories& histories);
// The session's stored lists: new, lost and blocked histories, my stories (read from its file if no screen
// has yet) and the recent stories. Main thread.
StoredHistories StoredHistoriesOf(InstagramController& session);
AccountHistory HistoryWith(int64_t accountId, InstagramController& session);

}  // namespace orbilan
