/*
 * Merges a freshly derived list into the stored history in three stages: build the new lists as
 * locals, save sorted copies of them, then move the locals into the caller's lists and empty the
 * derived one. The in-memory histories keep append order; just the copies handed to the store are
 * sorted. An empty derived list returns before the clock or the store is touched.
 */
#include "session/HistoryWriters.h"

#include <algorithm>

#include "absl/container/flat_hash_set.h"

namespace orbilan {
namespace {

// Takes history by value, so the caller's list stays as it was until the result is moved back.
FollowerDDList Stamped(const FollowerList& accounts, std::chrono::system_clock::time_point moment,
                       FollowerDDList history) {
    history.reserve(history.size() + accounts.size());
    for (const auto& account : accounts) history.push_back(FollowerDD{account, moment});
    return history;
}

}  // namespace

FollowerDDList HistoryWriters::NewestFirst(const FollowerDDList& list) {
    FollowerDDList sorted = list;
    // Strict > leaves equal stamps tied, as std::stable_sort requires: stamps 5, 9, 9 become 9, 9,
    // 5 with the two nines in their old order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const FollowerDD& a, const FollowerDD& b) { return a.timestamp > b.timestamp; });
    return sorted;
}

void HistoryWriters::SaveNewFollowers(FollowerList& newFollowers, FollowerDDList& oldNewFollowersDD,
                                      FollowerDDList& oldFollowersDD) const {
    if (newFollowers.empty()) return;
    // One reading of the clock serves both lists, so an account carries the same stamp in each.
    const auto moment = clock_.Now();
    FollowerDDList newHistory = Stamped(newFollowers, moment, oldNewFollowersDD);
    FollowerDDList followers = Stamped(newFollowers, moment, oldFollowersDD);

    // Both saves come before the first assignment, because a throw from either must leave all
    // three lists untouched for the next try.
    store_.SaveList(NewestFirst(newHistory), FileName::new_followers);
    store_.SaveList(NewestFirst(followers), FileName::followers);

    oldNewFollowersDD = std::move(newHistory);
    oldFollowersDD = std::move(followers);
    newFollowers.clear();
}

void HistoryWriters::SaveLostFollowers(FollowerList& lostFollowers, FollowerDDList& oldLostFollowersDD,
                                       FollowerDDList& oldFollowersDD) const {
    if (lostFollowers.empty()) return;
    const auto moment = clock_.Now();
    FollowerDDList lostHistory = Stamped(lostFollowers, moment, oldLostFollowersDD);

    // Matching is by Id, so every stored entry of a lost account goes, duplicates included:
    // entries 1, 2, 2, 3 with 2 lost leave 1, 3. The set keeps this linear in the two lists.
    absl::flat_hash_set<int64_t> lostIds;
    lostIds.reserve(lostFollowers.size());
    for (const auto& account : lostFollowers) lostIds.insert(account->Id);
    FollowerDDList followers;
    followers.reserve(oldFollowersDD.size());
    for (const auto& entry : oldFollowersDD) {
        if (!lostIds.contains(entry.follower->Id)) followers.push_back(entry);
    }

    store_.SaveList(NewestFirst(lostHistory), FileName::lost_followers);
    store_.SaveList(NewestFirst(followers), FileName::followers);

    oldLostFollowersDD = std::move(lostHistory);
    oldFollowersDD = std::move(followers);
    lostFollowers.clear();
}

void HistoryWriters::SaveBlockedUsers(FollowerList& newBlockedUsers, FollowerDDList& oldBlockUsersDD) const {
    if (newBlockedUsers.empty()) return;
    FollowerDDList blockedHistory = Stamped(newBlockedUsers, clock_.Now(), oldBlockUsersDD);

    store_.SaveList(NewestFirst(blockedHistory), FileName::block_users);

    oldBlockUsersDD = std::move(blockedHistory);
    newBlockedUsers.clear();
}

}  // namespace orbilan
