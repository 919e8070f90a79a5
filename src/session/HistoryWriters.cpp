#include "session/HistoryWriters.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "absl/container/flat_hash_set.h"

namespace orbilan {
namespace {

using Part = ListPart<FollowerDD>;
using IdSet = absl::flat_hash_set<int64_t>;

bool IsNewestFirst(const FollowerDDList& list) {
    return std::is_sorted(list.begin(), list.end(),
                          [](const FollowerDD& a, const FollowerDD& b) { return a.timestamp > b.timestamp; });
}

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

// A history with new entries stamped in front, newest first like its file. Histories only grow, so the usual
// case, a history already newest first and no newer than the new entries, is saved from the history itself and
// takes the entries in front afterwards; anything else is sorted once as a whole.
class Prepended {
public:
    Prepended(FollowerDDList added, const FollowerDDList& history) : added_(std::move(added)) {
        const bool inOrder = history.empty() || added_.empty() ||
                             (added_.front().timestamp >= history.front().timestamp && IsNewestFirst(history));
        if (inOrder) {
            parts_ = {Part(added_), Part(history)};
            return;
        }
        sorted_.reserve(history.size() + added_.size());
        sorted_.insert(sorted_.end(), added_.begin(), added_.end());
        sorted_.insert(sorted_.end(), history.begin(), history.end());
        sorted_ = HistoryWriters::NewestFirst(sorted_);
        parts_ = {Part(sorted_)};
        wholeSorted_ = true;
    }
    Prepended(const Prepended&) = delete;
    Prepended& operator=(const Prepended&) = delete;

    std::span<const Part> Parts() const { return parts_; }

    // Once every file of the save is written.
    void ApplyTo(FollowerDDList& history) && {
        if (wholeSorted_) {
            history = std::move(sorted_);
            return;
        }
        history.insert(history.begin(), std::make_move_iterator(added_.begin()),
                       std::make_move_iterator(added_.end()));
    }

private:
    FollowerDDList added_;
    FollowerDDList sorted_;
    bool wholeSorted_ = false;
    std::vector<Part> parts_;
};

// A list without the entries of some accounts, newest first. Saved from the runs between the dropped entries,
// then erased in place, so a long list is not copied for the few accounts that leave it.
class Dropped {
public:
    Dropped(const IdSet& ids, const FollowerDDList& list) : ids_(ids) {
        if (!IsNewestFirst(list)) {
            for (const auto& entry : list) {
                if (!ids_.contains(entry.follower->Id)) sorted_.push_back(entry);
            }
            sorted_ = HistoryWriters::NewestFirst(sorted_);
            parts_ = {Part(sorted_)};
            wholeSorted_ = true;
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
    Dropped(const Dropped&) = delete;
    Dropped& operator=(const Dropped&) = delete;

    std::span<const Part> Parts() const { return parts_; }

    void ApplyTo(FollowerDDList& list) && {
        if (wholeSorted_) {
            list = std::move(sorted_);
            return;
        }
        std::erase_if(list, [&](const FollowerDD& entry) { return ids_.contains(entry.follower->Id); });
    }

private:
    const IdSet& ids_;
    FollowerDDList sorted_;
    bool wholeSorted_ = false;
    std::vector<Part> parts_;
};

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
