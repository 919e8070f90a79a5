#pragma once

#include <utility>

#include "host/platform/Clock.h"
#include "session/DiskData.h"

namespace orbilan {

// Turns a derived list into history: stamps its accounts with one moment, merges them into the history lists,
// saves those and empties the derived list. A history is kept newest first in memory as in its file, so the
// screens show it in the same order after a save as after the next sign-in. Main thread only.
//
// A failed save throws and changes nothing in memory, so leaving the screen again retries the same merge
// instead of storing the accounts twice.
class HistoryWriters {
public:
    HistoryWriters(DiskData store, const host::IClock& clock) : store_(std::move(store)), clock_(clock) {}

    void SaveNewFollowers(FollowerList& newFollowers, FollowerDDList& oldNewFollowersDD,
                          FollowerDDList& oldFollowersDD) const;
    void SaveLostFollowers(FollowerList& lostFollowers, FollowerDDList& oldLostFollowersDD,
                           FollowerDDList& oldFollowersDD) const;
    void SaveBlockedUsers(FollowerList& newBlockedUsers, FollowerDDList& oldBlockUsersDD) const;

    // The copy that goes to a file: stable, newest first, so one save's entries keep their list order.
    static FollowerDDList NewestFirst(const FollowerDDList& list);

private:
    DiskData store_;
    const host::IClock& clock_;
};

}  // namespace orbilan
