#include "session/HistoryWriters.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "absl/container/flat_hash_set.h"

namespace orbilan {
namespace {

using Part = ListPart<FollowerDD>;
using IdSet = absl::flat_hash_set<int64_t>;

bool NewerFirst(const FollowerDD& a, const FollowerDD& b) { return a.timestamp > b.timestamp; }

bool IsNewestFirst(const FollowerDDList& list) { return std::is_sorted(list.begin(), list.end(), NewerFirst); }

FollowerDDList StampedEntries(const FollowerList& accounts, std::chrono::system_clock::time_point moment) {
    FollowerDDList entries;
    entries.reserve(accounts.size());
    for (const auto& account : accounts) entries.push_back(FollowerDD{account, moment});
    return entries;
}

IdSet IdsOf(const FollowerList& accounts) {
    IdSet ids;
    ids.reserve(accounts.size());
    for (const auto& account : accounts) ids.insert(account->Id);
    return ids;
}

// One stored list's part of a save: the parts its file is written from, and the change memory takes once every
// file of the save is written. The usual change is saved from the list itself and made in place, so a long list
// is neither copied nor freed for a few entries; a list out of order is sorted once, as a whole, instead.
class ListChange {
public:
    ListChange() = default;
    ListChange(const ListChange&) = delete;
    ListChange& operator=(const ListChange&) = delete;

    std::span<const Part> Parts() const { return parts_; }

protected:
    void SortWhole(const FollowerDDList& list) {
        sorted_ = HistoryWriters::NewestFirst(list);
        parts_ = {Part(sorted_)};
        wholeSorted_ = true;
    }
    // Whether the list was replaced by the sorted one, leaving no change in place to make.
    bool TookSorted(FollowerDDList& list) {
        if (wholeSorted_) list = std::move(sorted_);
        return wholeSorted_;
    }

    std::vector<Part> parts_;

private:
    FollowerDDList sorted_;
    bool wholeSorted_ = false;
};

// A history with new entries, all of one moment, in front. Histories only grow, so it is usually newest first
// already and no newer than them.
class Prepended : public ListChange {
public:
    Prepended(FollowerDDList added, const FollowerDDList& history) : added_(std::move(added)) {
        if (history.empty() || added_.empty() ||
            (added_.front().timestamp >= history.front().timestamp && IsNewestFirst(history))) {
            parts_ = {Part(added_), Part(history)};
            return;
        }
        FollowerDDList joined;
        joined.reserve(history.size() + added_.size());
        joined.insert(joined.end(), added_.begin(), added_.end());
        joined.insert(joined.end(), history.begin(), history.end());
        SortWhole(joined);
    }

    void ApplyTo(FollowerDDList& history) && {
        if (TookSorted(history)) return;
        history.insert(history.begin(), std::make_move_iterator(added_.begin()),
                       std::make_move_iterator(added_.end()));
    }

private:
    FollowerDDList added_;
};

// A list without the entries of some accounts, written from the runs between them.
class Dropped : public ListChange {
public:
    Dropped(const IdSet& ids, const FollowerDDList& list) : ids_(ids) {
        if (!IsNewestFirst(list)) {
            FollowerDDList kept;
            for (const auto& entry : list) {
                if (!ids_.contains(entry.follower->Id)) kept.push_back(entry);
            }
            SortWhole(kept);
            return;
        }
        auto runStart = list.begin();
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (!ids_.contains(it->follower->Id)) continue;
            if (it != runStart) parts_.emplace_back(runStart, it);
            runStart = std::next(it);
        }
        if (runStart != list.end()) parts_.emplace_back(runStart, list.end());
    }

    void ApplyTo(FollowerDDList& list) && {
        if (TookSorted(list)) return;
        std::erase_if(list, [&](const FollowerDD& entry) { return ids_.contains(entry.follower->Id); });
    }

private:
    const IdSet& ids_;
};

}  // namespace

FollowerDDList HistoryWriters::NewestFirst(const FollowerDDList& list) {
    FollowerDDList sorted = list;
    std::stable_sort(sorted.begin(), sorted.end(), NewerFirst);
    return sorted;
}

void HistoryWriters::SaveNewFollowers(FollowerList& newFollowers, FollowerDDList& oldNewFollowersDD,
                                      FollowerDDList& oldFollowersDD) const {
    if (newFollowers.empty()) return;
    const auto moment = clock_.Now();
    Prepended newHistory(StampedEntries(newFollowers, moment), oldNewFollowersDD);
    Prepended followers(StampedEntries(newFollowers, moment), oldFollowersDD);

    store_.SaveList(newHistory.Parts(), FileName::new_followers);
    store_.SaveList(followers.Parts(), FileName::followers);

    std::move(newHistory).ApplyTo(oldNewFollowersDD);
    std::move(followers).ApplyTo(oldFollowersDD);
    newFollowers.clear();
}

void HistoryWriters::SaveLostFollowers(FollowerList& lostFollowers, FollowerDDList& oldLostFollowersDD,
                                       FollowerDDList& oldFollowersDD) const {
    if (lostFollowers.empty()) return;
    Prepended lostHistory(StampedEntries(lostFollowers, clock_.Now()), oldLostFollowersDD);
    const IdSet lostIds = IdsOf(lostFollowers);
    Dropped followers(lostIds, oldFollowersDD);

    store_.SaveList(lostHistory.Parts(), FileName::lost_followers);
    store_.SaveList(followers.Parts(), FileName::followers);

    std::move(lostHistory).ApplyTo(oldLostFollowersDD);
    std::move(followers).ApplyTo(oldFollowersDD);
    lostFollowers.clear();
}

void HistoryWriters::SaveBlockedUsers(FollowerList& newBlockedUsers, FollowerDDList& oldBlockUsersDD) const {
    if (newBlockedUsers.empty()) return;
    // One entry per account: an account already stored, or listed twice, is stored once. The few listed ids are
    // looked up while the long history is read once, instead of hashing the whole history.
    IdSet listed;
    FollowerList added;
    for (const auto& account : newBlockedUsers) {
        if (listed.insert(account->Id).second) added.push_back(account);
    }
    IdSet stored;
    for (const auto& entry : oldBlockUsersDD) {
        if (listed.contains(entry.follower->Id)) stored.insert(entry.follower->Id);
    }
    std::erase_if(added, [&](const FollowerPtr& account) { return stored.contains(account->Id); });
    if (!added.empty()) {
        Prepended blockedHistory(StampedEntries(added, clock_.Now()), oldBlockUsersDD);
        store_.SaveList(blockedHistory.Parts(), FileName::block_users);
        std::move(blockedHistory).ApplyTo(oldBlockUsersDD);
    }
    newBlockedUsers.clear();
}

}  // namespace orbilan
