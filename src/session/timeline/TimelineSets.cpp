/*
 * Turns successive runs into events and keeps the state that the next comparison needs.
 * StartingSets takes a run as the starting point without events; for a later run CompareRun reads
 * the previous sets without changing them and returns events, which ApplyEvent folds into the sets
 * one at a time. The two must agree: a change that one reports and the other does not apply would
 * be reported again at the next run. EncodeSets and DecodeSets walk the same sets in one fixed
 * order.
 */
#include "session/timeline/TimelineSets.h"

#include <algorithm>

namespace orbilan {
namespace {

using IdSet = absl::flat_hash_set<int64_t>;
using NamedIds = absl::flat_hash_map<int64_t, std::string>;

std::string NameOf(const Follower& account) { return account.Username.value_or(""); }

// Null entries are skipped and repeated ids collapse, so the set can be smaller than the list.
IdSet IdsOf(const FollowerList& accounts) {
    IdSet ids;
    ids.reserve(accounts.size());
    for (const FollowerPtr& account : accounts) {
        if (account) ids.insert(account->Id);
    }
    return ids;
}

// The first entry of a repeated id gives the name. An account without a user name is kept under an
// empty one, since membership depends on the id alone.
NamedIds NamedIdsOf(const FollowerList& accounts) {
    NamedIds ids;
    ids.reserve(accounts.size());
    for (const FollowerPtr& account : accounts) {
        if (account) ids.try_emplace(account->Id, NameOf(*account));
    }
    return ids;
}

// Ids of `before` missing from `now`, sorted so a run's events come out the same every time.
std::vector<int64_t> Departed(const NamedIds& before, const IdSet& now) {
    std::vector<int64_t> gone;
    for (const auto& [id, name] : before) {
        if (!now.contains(id)) gone.push_back(id);
    }
    std::sort(gone.begin(), gone.end());
    return gone;
}

// Hash containers iterate in no fixed order; sorting makes equal sets encode to equal bytes.
template <typename Ids>
std::vector<int64_t> Sorted(const Ids& ids) {
    std::vector<int64_t> sorted;
    sorted.reserve(ids.size());
    for (const auto& item : ids) {
        if constexpr (std::is_same_v<Ids, NamedIds>) {
            sorted.push_back(item.first);
        } else {
            sorted.push_back(item);
        }
    }
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Each id is written as its distance from the one before, so 5, 9, 20 becomes the count 3 and then
// 5, 4, 11. Ascending input keeps the deltas small. The subtraction is unsigned, so a negative id
// wraps round and DecodeIds wraps it back.
void EncodeIds(ByteWriter& out, const std::vector<int64_t>& sorted) {
    out.Varint(sorted.size());
    uint64_t last = 0;
    for (int64_t id : sorted) {
        out.Varint(static_cast<uint64_t>(id) - last);
        last = static_cast<uint64_t>(id);
    }
}

// Adds the deltas up again: 5, 4, 11 gives 5, 9, 20. Ids are handed over while the block is still
// being read, so `each` must not read from `in` itself, or the remaining deltas would be misread.
template <typename Each>
void DecodeIds(ByteReader& in, Each each) {
    const size_t count = in.Count();
    uint64_t last = 0;
    for (size_t i = 0; i < count; ++i) {
        last += in.Varint();
        each(static_cast<int64_t>(last));
    }
}

}  // namespace

TimelineSets StartingSets(const TimelineRun& run) {
    TimelineSets sets;
    sets.followers = NamedIdsOf(run.followers);
    sets.followings = NamedIdsOf(run.followings);
    // An account the run lists counts as available even if it is also reported unavailable, which
    // keeps this set apart from followers and followings. CompareRun depends on that: it looks for
    // reappeared accounts only among those new to a list.
    for (const FollowerPtr& account : run.unavailable) {
        if (account && !sets.followers.contains(account->Id) && !sets.followings.contains(account->Id)) {
            sets.unavailable.insert(account->Id);
        }
    }
    // These viewers are taken as already seen, so they give no first-view event later.
    // formerFollowers stays empty, as no departure is known yet.
    sets.storyViewers = IdsOf(run.storyViewers);
    sets.profileViewers = IdsOf(run.profileViewers);
    return sets;
}

std::vector<TimelineEventDD> CompareRun(const TimelineSets& previous, const TimelineRun& run) {
    std::vector<TimelineEventDD> events;
    const IdSet followers = IdsOf(run.followers);
    const IdSet followings = IdsOf(run.followings);
    absl::flat_hash_map<int64_t, const Follower*> unavailable;
    for (const FollowerPtr& account : run.unavailable) {
        // An account the run lists is there, whatever a lookup said.
        if (account && !followers.contains(account->Id) && !followings.contains(account->Id)) {
            unavailable.try_emplace(account->Id, account.get());
        }
    }
    auto add = [&](int64_t id, std::string name, TimelineEventKind kind) {
        events.push_back(TimelineEventDD{id, std::move(name), kind, run.at});
    };
    // An account can reappear in both lists in one run; this set lets it be reported once, ahead
    // of the follow event that revealed it.
    IdSet availableAgain;
    auto reappeared = [&](const Follower& account) {
        if (previous.unavailable.contains(account.Id) && availableAgain.insert(account.Id).second) {
            add(account.Id, NameOf(account), TimelineEventKind::AvailableAgain);
        }
    };

    // Guards against an account listed twice: `previous` does not change during the comparison, so
    // the second entry would look new as well. It is cleared before each further list because one
    // account may have an event in several.
    IdSet seen;
    for (const FollowerPtr& account : run.followers) {
        if (!account || previous.followers.contains(account->Id) || !seen.insert(account->Id).second) continue;
        reappeared(*account);
        add(account->Id, NameOf(*account),
            previous.formerFollowers.contains(account->Id) ? TimelineEventKind::CameBack
                                                            : TimelineEventKind::StartedFollowing);
    }
    seen.clear();
    for (const FollowerPtr& account : run.followings) {
        if (!account || previous.followings.contains(account->Id) || !seen.insert(account->Id).second) continue;
        reappeared(*account);
        add(account->Id, NameOf(*account), TimelineEventKind::YouFollowed);
    }

    // An account that went away because it can no longer be seen became unavailable; it did not unfollow.
    IdSet madeUnavailable;
    // True means that unavailability explains the departure, even when no event is added because
    // the account was unavailable before or was reported for the other list. An account lost from
    // both lists thus gives one BecameUnavailable and no unfollow event.
    auto goneUnavailable = [&](int64_t id, const std::string& name) {
        if (!unavailable.contains(id)) return false;
        if (!previous.unavailable.contains(id) && madeUnavailable.insert(id).second) {
            add(id, name, TimelineEventKind::BecameUnavailable);
        }
        return true;
    };
    for (int64_t id : Departed(previous.followers, followers)) {
        // The run no longer lists the account, so its name comes from the previous sets.
        const std::string& name = previous.followers.at(id);
        if (!goneUnavailable(id, name)) add(id, name, TimelineEventKind::StoppedFollowing);
    }
    for (int64_t id : Departed(previous.followings, followings)) {
        const std::string& name = previous.followings.at(id);
        if (!goneUnavailable(id, name)) add(id, name, TimelineEventKind::YouUnfollowed);
    }
    // Lookups also cover accounts that went earlier (the run looks up what the stored lists lost).
    for (const FollowerPtr& account : run.unavailable) {
        // The result is ignored, as there is no departure from a list to explain here. Accounts
        // reported above are in madeUnavailable and are not reported twice.
        if (account) goneUnavailable(account->Id, NameOf(*account));
    }

    // A viewer missing from this run gives no event and stays in the sets, so a later view by the
    // same account is not a first one.
    seen.clear();
    for (const FollowerPtr& viewer : run.storyViewers) {
        if (viewer && !previous.storyViewers.contains(viewer->Id) && seen.insert(viewer->Id).second) {
            add(viewer->Id, NameOf(*viewer), TimelineEventKind::FirstViewedStory);
        }
    }
    seen.clear();
    for (const FollowerPtr& viewer : run.profileViewers) {
        if (viewer && !previous.profileViewers.contains(viewer->Id) && seen.insert(viewer->Id).second) {
            add(viewer->Id, NameOf(*viewer), TimelineEventKind::FirstViewedProfile);
        }
    }
    return events;
}

// Events must be applied in the order of their runs, since a StoppedFollowing and a later CameBack
// reverse each other in followers.
void ApplyEvent(TimelineSets& sets, const TimelineEventDD& event) {
    const int64_t id = event.accountId;
    switch (event.kind) {
        case TimelineEventKind::StartedFollowing:
        case TimelineEventKind::CameBack: sets.followers.insert_or_assign(id, event.username); break;
        case TimelineEventKind::StoppedFollowing:
            // The id stays in formerFollowers even after a return, so each further return is a
            // CameBack too.
            sets.followers.erase(id);
            sets.formerFollowers.insert(id);
            break;
        case TimelineEventKind::BecameUnavailable:
            // Only an account that was a follower becomes a former one; otherwise someone the user
            // merely followed would be reported as CameBack on following for the first time. Both
            // lists are cleared because this one event stands for the loss of both.
            if (sets.followers.erase(id) > 0) sets.formerFollowers.insert(id);
            sets.followings.erase(id);
            sets.unavailable.insert(id);
            break;
        case TimelineEventKind::AvailableAgain: sets.unavailable.erase(id); break;
        case TimelineEventKind::YouFollowed: sets.followings.insert_or_assign(id, event.username); break;
        case TimelineEventKind::YouUnfollowed: sets.followings.erase(id); break;
        case TimelineEventKind::FirstViewedStory: sets.storyViewers.insert(id); break;
        case TimelineEventKind::FirstViewedProfile: sets.profileViewers.insert(id); break;
    }
}

void EncodeSets(ByteWriter& out, const TimelineSets& sets) {
    // The order of the fields here and below is the format, and DecodeSets must match it. The
    // names of a map follow its whole id block, in id order.
    for (const NamedIds* named : {&sets.followers, &sets.followings}) {
        const std::vector<int64_t> ids = Sorted(*named);
        EncodeIds(out, ids);
        for (int64_t id : ids) out.String(named->at(id));
    }
    for (const IdSet* ids : {&sets.unavailable, &sets.formerFollowers, &sets.storyViewers, &sets.profileViewers}) {
        EncodeIds(out, Sorted(*ids));
    }
}

TimelineSets DecodeSets(ByteReader& in) {
    TimelineSets sets;
    for (NamedIds* named : {&sets.followers, &sets.followings}) {
        // The names come after the id block, so the ids are held until it has been read to its
        // end.
        std::vector<int64_t> ids;
        DecodeIds(in, [&](int64_t id) { ids.push_back(id); });
        named->reserve(ids.size());
        for (int64_t id : ids) named->insert_or_assign(id, in.String());
    }
    for (IdSet* ids : {&sets.unavailable, &sets.formerFollowers, &sets.storyViewers, &sets.profileViewers}) {
        DecodeIds(in, [&](int64_t id) { ids->insert(id); });
    }
    return sets;
}

}  // namespace orbilan
