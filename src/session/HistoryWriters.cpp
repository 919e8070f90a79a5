#include "session/HistoryWriters.h"

#include <algorithm>

#include "absl/container/flat_hash_set.h"

namespace orbilan {
namespace {

bool IsNewestFirst(const FollowerDDList& list) {
    return std::is_sorted(list.begin(), list.end(),
                          [](const FollowerDD& a, const FollowerDD& b) { return a.timestamp > b.timestamp; });
}

// The history with the accounts stamped and merged in, newest first like the file. A stored history is kept
// newest first, so the new entries usually just go in front; anything else gets the stable sort.
FollowerDDList Stamped(const FollowerList& accounts, std::chrono::system_clock::time_point moment,
                       const FollowerDDList& history) {
    FollowerDDList merged;
    merged.reserve(history.size() + accounts.size());
    for (const auto& account : accounts) merged.push_back(FollowerDD{account, moment});
    merged.insert(merged.end(), history.begin(), history.end());
    const bool inOrder = history.empty() || (moment >= history.front().timestamp && IsNewestFirst(history));
    return inOrder ? merged : HistoryWriters::NewestFirst(merged);
}

}  // namespace

FollowerDDList HistoryWriters::NewestFirst(const FollowerDDList& list) {
    FollowerDDList sorted = list;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const FollowerDD& a, const FollowerDD& b) { return a.timestamp > b.timestamp; });
    return sorted;
}

void HistoryWriters::SaveNewFollowers(FollowerList& newFollowers, FollowerDDList& oldNewFollowersDD,
                                      FollowerDDList& oldFollowersDD) const {
    if (newFollowers.empty()) return;
    const auto moment = clock_.Now();
    FollowerDDList newHistory = Stamped(newFollowers, moment, oldNewFollowersDD);
    FollowerDDList followers = Stamped(newFollowers, moment, oldFollowersDD);

    store_.SaveList(newHistory, FileName::new_followers);
    store_.SaveList(followers, FileName::followers);

    oldNewFollowersDD = std::move(newHistory);
    oldFollowersDD = std::move(followers);
    newFollowers.clear();
}

void HistoryWriters::SaveLostFollowers(FollowerList& lostFollowers, FollowerDDList& oldLostFollowersDD,
                                       FollowerDDList& oldFollowersDD) const {
    if (lostFollowers.empty()) return;
    const auto moment = clock_.Now();
    FollowerDDList lostHistory = Stamped(lostFollowers, moment, oldLostFollowersDD);

    absl::flat_hash_set<int64_t> lostIds;
    lostIds.reserve(lostFollowers.size());
    for (const auto& account : lostFollowers) lostIds.insert(account->Id);
    FollowerDDList followers;
    followers.reserve(oldFollowersDD.size());
    for (const auto& entry : oldFollowersDD) {
        if (!lostIds.contains(entry.follower->Id)) followers.push_back(entry);
    }
    if (!IsNewestFirst(followers)) followers = NewestFirst(followers);

    store_.SaveList(lostHistory, FileName::lost_followers);
    store_.SaveList(followers, FileName::followers);

    oldLostFollowersDD = std::move(lostHistory);
    oldFollowersDD = std::move(followers);
    lostFollowers.clear();
}

void HistoryWriters::SaveBlockedUsers(FollowerList& newBlockedUsers, FollowerDDList& oldBlockUsersDD) const {
    if (newBlockedUsers.empty()) return;
    // One entry per account: an account already stored, or listed twice, is stored once.
    absl::flat_hash_set<int64_t> storedIds;
    storedIds.reserve(oldBlockUsersDD.size() + newBlockedUsers.size());
    for (const auto& entry : oldBlockUsersDD) storedIds.insert(entry.follower->Id);
    FollowerList added;
    for (const auto& account : newBlockedUsers) {
        if (storedIds.insert(account->Id).second) added.push_back(account);
    }
    if (!added.empty()) {
        FollowerDDList blockedHistory = Stamped(added, clock_.Now(), oldBlockUsersDD);
        store_.SaveList(blockedHistory, FileName::block_users);
        oldBlockUsersDD = std::move(blockedHistory);
    }
    newBlockedUsers.clear();
}

}  // namespace orbilan
