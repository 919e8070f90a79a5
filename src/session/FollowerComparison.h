#pragma once

#include <cstdint>
#include <vector>

#include "session/records/FollowerDD.h"

namespace orbilan {

// What the comparison phase of an analysis run reads: the lists just fetched and the stored histories.
struct FollowerComparisonInput {
    const FollowerList& followers;
    const FollowerList& followings;
    const FollowerList& profileViewers;
    const FollowerList& nonFollowerViewers;
    const FollowerList& newFollowers;
    const FollowerDDList& oldFollowersDD;
    const FollowerDDList& oldFollowingsDD;
    const FollowerDDList& oldNewFollowersDD;
    const FollowerDDList& oldLostFollowersDD;
    const FollowerList& oldProfileViewersDD;
    const FollowerList& oldSecretAdmirersDD;
};

// Every list the comparison derives, each in its source's order and holding the source's records. The run
// publishes them to the session once they are complete.
struct FollowerComparison {
    int32_t newProfileViewers = 0;
    FollowerList followersIdontFollow;
    FollowerList followingsWhoDontFollowMe;
    // Stored followers and followings that are gone. Before SettleBlockedAccounts they are the accounts whose
    // profiles must be looked up, in this order; after it, the ones that still have a profile.
    FollowerList lostFollowers;
    FollowerList lostFollowings;
    FollowerList newFollowers;
    FollowerDDList oldNewFollowersDD;
    FollowerDDList oldLostFollowersDD;
    FollowerList blockedUsers;
    FollowerList newBlockedUsers;
    FollowerList secretAdmirers;
    int32_t newSecretAdmirers = 0;
};

// Everything of the comparison that needs no request. Sets IsNewProfileViewer on the profile viewers and
// IsNewSecretAdmirer on the secret admirers; reads nothing else of the records but their ids and
// FollowedByViewer. Linear in the sizes of the lists.
FollowerComparison CompareFollowers(const FollowerComparisonInput& input);

// Folds in the profile lookups of lostFollowers and lostFollowings, made one after another by the run:
// hasProfile[i] tells whether the i-th candidate's lookup found a profile. Accounts without one move to
// blockedUsers, which starts from the session's blockedUsers (it only ever grows); newBlockedUsers are those
// not in the stored blocked history. Throws std::invalid_argument when a flag list does not match its list.
void SettleBlockedAccounts(FollowerComparison& comparison, const std::vector<bool>& lostFollowerHasProfile,
                           const std::vector<bool>& lostFollowingHasProfile, const FollowerList& blockedUsers,
                           const FollowerDDList& oldBlockUsersDD);

}  // namespace orbilan
