#include "session/FollowerComparison.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"

namespace orbilan {
namespace {

using IdSet = absl::flat_hash_set<int64_t>;

int64_t IdOf(const std::shared_ptr<Follower>& account) { return account->Id; }
int64_t IdOf(const FollowerDD& entry) { return entry.follower->Id; }
const std::shared_ptr<Follower>& AccountOf(const std::shared_ptr<Follower>& account) { return account; }
const std::shared_ptr<Follower>& AccountOf(const FollowerDD& entry) { return entry.follower; }

template <typename List>
IdSet IdsOf(const List& list) {
    IdSet ids;
    ids.reserve(list.size());
    for (const auto& item : list) ids.insert(IdOf(item));
    return ids;
}

// The accounts of source whose id is (or is not) in ids, in source order.
template <typename List>
FollowerList AccountsWhere(const List& source, const IdSet& ids, bool inIds) {
    FollowerList out;
    for (const auto& item : source) {
        if (ids.contains(IdOf(item)) == inIds) out.push_back(AccountOf(item));
    }
    return out;
}

template <typename Keep>
FollowerDDList EntriesWhere(const FollowerDDList& source, Keep keep) {
    FollowerDDList out;
    for (const auto& entry : source) {
        if (keep(entry.follower->Id)) out.push_back(entry);
    }
    return out;
}

// A record is new to a list when the stored list has no account with its id; the flag says so either way,
// so a mark left from an earlier run is cleared.
int32_t MarkNew(const FollowerList& accounts, const IdSet& storedIds, bool Follower::*mark) {
    int32_t count = 0;
    for (const auto& account : accounts) {
        bool isNew = !storedIds.contains(account->Id);
        (*account).*mark = isNew;
        count += isNew ? 1 : 0;
    }
    return count;
}

// Removes the first occurrence of the very record once per time it is listed in gone, as removing them one at
// a time would, in a single pass.
void RemoveRecords(FollowerList& list, const FollowerList& gone) {
    if (gone.empty()) return;
    absl::flat_hash_map<const Follower*, int> pending;
    for (const auto& account : gone) ++pending[account.get()];
    FollowerList kept;
    kept.reserve(list.size() - std::min(list.size(), gone.size()));
    for (auto& account : list) {
        auto it = pending.find(account.get());
        if (it != pending.end() && it->second > 0) {
            --it->second;
            continue;
        }
        kept.push_back(std::move(account));
    }
    list = std::move(kept);
}

FollowerList WithoutProfile(const FollowerList& candidates, const std::vector<bool>& hasProfile,
                            const char* what) {
    if (hasProfile.size() != candidates.size()) {
        throw std::invalid_argument(std::string("profile lookups do not match the ") + what);
    }
    FollowerList missing;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (!hasProfile[i]) missing.push_back(candidates[i]);
    }
    return missing;
}

}  // namespace

FollowerComparison CompareFollowers(const FollowerComparisonInput& in) {
    FollowerComparison out;
    const IdSet storedProfileViewers = IdsOf(in.oldProfileViewersDD);
    out.newProfileViewers = MarkNew(in.profileViewers, storedProfileViewers, &Follower::IsNewProfileViewer);

    for (const auto& follower : in.followers) {
        if (!follower->FollowedByViewer) out.followersIdontFollow.push_back(follower);
    }
    const IdSet followerIds = IdsOf(in.followers);
    out.followingsWhoDontFollowMe = AccountsWhere(in.followings, followerIds, false);
    out.lostFollowers = AccountsWhere(in.oldFollowersDD, followerIds, false);

    // The histories are pruned in this order: an account that follows again leaves the lost history, the new
    // history keeps only accounts the feed still calls new and that are not lost, and newFollowers keeps only
    // accounts not stored yet.
    // The feed keeps a follow after the account has left again, and lists it once more when it follows again:
    // a new follower is an account that follows now, counted once, where the feed first names it.
    FollowerList feedFollowers;
    IdSet newIds;
    for (const auto& account : in.newFollowers) {
        if (followerIds.contains(account->Id) && newIds.insert(account->Id).second) feedFollowers.push_back(account);
    }
    out.oldLostFollowersDD = EntriesWhere(in.oldLostFollowersDD, [&](int64_t id) { return !newIds.contains(id); });
    const IdSet lostIds = IdsOf(out.lostFollowers);
    out.oldNewFollowersDD = EntriesWhere(in.oldNewFollowersDD,
                                         [&](int64_t id) { return newIds.contains(id) && !lostIds.contains(id); });
    out.newFollowers = AccountsWhere(feedFollowers, IdsOf(out.oldNewFollowersDD), false);

    out.lostFollowings = AccountsWhere(in.oldFollowingsDD, IdsOf(in.followings), false);

    out.newProfileViewers += MarkNew(in.nonFollowerViewers, storedProfileViewers, &Follower::IsNewProfileViewer);
    out.secretAdmirers = in.nonFollowerViewers;
    out.newSecretAdmirers = MarkNew(out.secretAdmirers, IdsOf(in.oldSecretAdmirersDD), &Follower::IsNewSecretAdmirer);
    return out;
}

void SettleBlockedAccounts(FollowerComparison& c, const std::vector<bool>& lostFollowerHasProfile,
                           const std::vector<bool>& lostFollowingHasProfile, const FollowerList& blockedUsers,
                           const FollowerDDList& oldBlockUsersDD) {
    const FollowerList missingFollowers = WithoutProfile(c.lostFollowers, lostFollowerHasProfile, "lost followers");
    const FollowerList missingFollowings =
        WithoutProfile(c.lostFollowings, lostFollowingHasProfile, "lost followings");

    c.blockedUsers = blockedUsers;
    // A lost follower is listed each time it is found, as it was in the stored followers; a lost following
    // only once per id.
    c.blockedUsers.insert(c.blockedUsers.end(), missingFollowers.begin(), missingFollowers.end());
    RemoveRecords(c.lostFollowers, missingFollowers);
    IdSet blockedIds = IdsOf(c.blockedUsers);
    for (const auto& account : missingFollowings) {
        if (blockedIds.insert(account->Id).second) c.blockedUsers.push_back(account);
    }
    RemoveRecords(c.lostFollowings, missingFollowings);

    c.newBlockedUsers = AccountsWhere(c.blockedUsers, IdsOf(oldBlockUsersDD), false);
}

}  // namespace orbilan
