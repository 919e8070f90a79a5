#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "service/models/Follower.h"
#include "ui/lists/AccountBatches.h"

namespace host {
class Log;
}

namespace orbilan {

class InstagramController;

// The seven account list screens share one design and differ in what they list, what they mark, and what they
// hand back when they close.
enum class AccountListKind {
    NewFollowers,
    LostFollowers,
    BlockedYou,
    NotFollowingBack,
    NotFollowingYouBack,
    ProfileViewers,
    SecretAdmirers,
};

// What a list screen took from the session when it started. The screen walks these entries across frames and
// its closing work uses them too, so a run that replaces the session's lists meanwhile changes neither.
struct AccountListSnapshot {
    AccountListKind kind = AccountListKind::NewFollowers;
    AccountBatches batches;
    // The accounts of the current (not yet stored) list that the screen listed: what its closing work stores.
    FollowerList listedCurrent;
    // The full-list condition: the screen has something to show.
    bool IsFullList() const { return !batches.Empty(); }
};

// A dashboard entry a closing screen writes back: its count, with the point off.
struct DashboardCount {
    enum class Tab { Analysis, Engagement };
    Tab tab = Tab::Analysis;
    int index = 0;
    int32_t value = 0;
};

// The screen's name as the shell knows it.
std::string_view ScreenNameOf(AccountListKind kind);

// The sorting screens do their closing work when destroyed, the others on their back action; the two without
// history have none.
bool ClosesWhenDestroyed(AccountListKind kind);
bool HasClosingWork(AccountListKind kind);

// Takes the screen's entries in their order with their marks. The secret admirers' list is sorted in place in
// the session (new first, stable), the profile viewers are copied and sorted likewise.
AccountListSnapshot TakeAccountListSnapshot(AccountListKind kind, InstagramController& session);

// The closing work of a screen that showed a full list: stores what it listed as history and yields the
// dashboard entry to update. A failed save is logged and yields none: the screen still closes, nothing is
// counted as stored, and the unsaved accounts stay for a later close.
std::optional<DashboardCount> RunClosingWork(const AccountListSnapshot& snapshot, InstagramController& session,
                                             host::Log& log);

}  // namespace orbilan
