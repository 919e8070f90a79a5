#include "ui/lists/AccountListFamily.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "absl/container/flat_hash_set.h"
#include "host/platform/Log.h"
#include "session/InstagramController.h"

namespace orbilan {
namespace {

using Tab = DashboardCount::Tab;

// Current list first, then the stored history; the current list's rows are the new ones.
AccountListSnapshot CurrentThenStored(AccountListKind kind, const FollowerList& current,
                                      const FollowerDDList& stored) {
    FollowerList accounts;
    accounts.reserve(current.size() + stored.size());
    accounts.insert(accounts.end(), current.begin(), current.end());
    for (const auto& entry : stored) accounts.push_back(entry.follower);
    std::vector<char> listedNew(accounts.size(), 0);
    std::fill(listedNew.begin(), listedNew.begin() + static_cast<std::ptrdiff_t>(current.size()), 1);
    return AccountListSnapshot{kind, AccountBatches(std::move(accounts), std::move(listedNew), NewMark::Listed),
                               current};
}

// The blocked accounts: one row per account, new only when the account is not stored yet.
AccountListSnapshot Blocked(const FollowerList& blockedUsers, const FollowerDDList& oldBlockUsersDD) {
    absl::flat_hash_set<int64_t> storedIds;
    storedIds.reserve(oldBlockUsersDD.size());
    for (const auto& entry : oldBlockUsersDD) storedIds.insert(entry.follower->Id);

    absl::flat_hash_set<int64_t> listed;
    FollowerList accounts;
    std::vector<char> listedNew;
    FollowerList unstored;
    for (const auto& account : blockedUsers) {
        if (!listed.insert(account->Id).second) continue;
        const bool isNew = !storedIds.contains(account->Id);
        accounts.push_back(account);
        listedNew.push_back(isNew ? 1 : 0);
        if (isNew) unstored.push_back(account);
    }
    for (const auto& entry : oldBlockUsersDD) {
        if (!listed.insert(entry.follower->Id).second) continue;
        accounts.push_back(entry.follower);
        listedNew.push_back(0);
    }
    return AccountListSnapshot{AccountListKind::BlockedYou,
                               AccountBatches(std::move(accounts), std::move(listedNew), NewMark::Listed),
                               std::move(unstored)};
}

AccountListSnapshot Plain(AccountListKind kind, const FollowerList& accounts) {
    return AccountListSnapshot{kind, AccountBatches(accounts, {}, NewMark::Listed), {}};
}

// New first; accounts with the same flag keep their order, so reopening never reshuffles the saved file.
template <class Flag>
void NewFirst(FollowerList& accounts, Flag flag) {
    std::stable_sort(accounts.begin(), accounts.end(),
                     [&](const FollowerPtr& a, const FollowerPtr& b) { return flag(*a) && !flag(*b); });
}

AccountListSnapshot Flagged(AccountListKind kind, const FollowerList& sorted, NewMark mark) {
    return AccountListSnapshot{kind, AccountBatches(sorted, {}, mark), {}};
}

FollowerList Accounts(const AccountListSnapshot& snapshot) { return snapshot.batches.Accounts(); }

void LogSaveFailure(AccountListKind kind, const std::exception& error, host::Log& log) {
    log.Error(std::string(ScreenNameOf(kind)) + ": the list could not be saved: " + error.what());
}

// The sorting screens have handed their marks back in memory already; a failed write only loses the file.
void SaveOrLog(InstagramController& session, const FollowerList& list, FileName name, host::Log& log) {
    try {
        session.SaveList(list, name);
    } catch (const std::exception& e) {
        log.Error(std::string(FileNameText(name)) + " could not be saved: " + e.what());
    }
}

int32_t CountOf(size_t size) { return static_cast<int32_t>(std::min<size_t>(size, INT32_MAX)); }

}  // namespace

std::string_view ScreenNameOf(AccountListKind kind) {
    switch (kind) {
        case AccountListKind::NewFollowers: return "NewFollowersUI";
        case AccountListKind::LostFollowers: return "LostFollowersUI";
        case AccountListKind::BlockedYou: return "BlockedYouUI";
        case AccountListKind::NotFollowingBack: return "NotFollowingBackUI";
        case AccountListKind::NotFollowingYouBack: return "NotFollowingYouBackUI";
        case AccountListKind::ProfileViewers: return "ProfileViewersUI";
        case AccountListKind::SecretAdmirers: return "SecretAdmirersUI";
    }
    return {};
}

bool ClosesWhenDestroyed(AccountListKind kind) {
    return kind == AccountListKind::ProfileViewers || kind == AccountListKind::SecretAdmirers;
}

bool HasClosingWork(AccountListKind kind) {
    return kind != AccountListKind::NotFollowingBack && kind != AccountListKind::NotFollowingYouBack;
}

AccountListSnapshot TakeAccountListSnapshot(AccountListKind kind, InstagramController& session) {
    switch (kind) {
        case AccountListKind::NewFollowers:
            return CurrentThenStored(kind, session.newFollowers, session.oldNewFollowersDD);
        case AccountListKind::LostFollowers:
            return CurrentThenStored(kind, session.lostFollowers, session.oldLostFollowersDD);
        case AccountListKind::BlockedYou:
            return Blocked(session.blockedUsers, session.oldBlockUsersDD);
        case AccountListKind::NotFollowingBack:
            return Plain(kind, session.followersIdontFollow);
        case AccountListKind::NotFollowingYouBack:
            return Plain(kind, session.followingsWhoDontFollowMe);
        case AccountListKind::ProfileViewers: {
            FollowerList allProfileViewers = session.nonFollowerViewers;
            allProfileViewers.insert(allProfileViewers.end(), session.profileViewers.begin(),
                                     session.profileViewers.end());
            NewFirst(allProfileViewers, [](const Follower& f) { return f.IsNewProfileViewer; });
            return Flagged(kind, allProfileViewers, NewMark::ProfileViewerFlag);
        }
        case AccountListKind::SecretAdmirers:
            NewFirst(session.secretAdmirers, [](const Follower& f) { return f.IsNewSecretAdmirer; });
            return Flagged(kind, session.secretAdmirers, NewMark::SecretAdmirerFlag);
    }
    return {};
}

std::optional<DashboardCount> RunClosingWork(const AccountListSnapshot& snapshot, InstagramController& session,
                                             host::Log& log) {
    if (!snapshot.IsFullList() || !HasClosingWork(snapshot.kind)) return std::nullopt;
    try {
        switch (snapshot.kind) {
            case AccountListKind::NewFollowers:
                session.SaveNewFollowers(snapshot.listedCurrent);
                return DashboardCount{Tab::Engagement, 0, CountOf(session.oldNewFollowersDD.size())};
            case AccountListKind::LostFollowers:
                session.SaveLostFollowers(snapshot.listedCurrent);
                return DashboardCount{Tab::Analysis, 3, CountOf(session.oldLostFollowersDD.size())};
            case AccountListKind::BlockedYou:
                session.SaveBlockedUsers(snapshot.listedCurrent);
                return DashboardCount{Tab::Analysis, 2, CountOf(session.oldBlockUsersDD.size())};
            case AccountListKind::ProfileViewers: {
                session.newProfileViewers = 0;
                session.oldProfileViewersDD = Accounts(snapshot);
                SaveOrLog(session, session.oldProfileViewersDD, FileName::profile_viewers, log);
                return DashboardCount{Tab::Analysis, 4, CountOf(session.oldProfileViewersDD.size())};
            }
            case AccountListKind::SecretAdmirers: {
                session.newSecretAdmirers = 0;
                session.oldSecretAdmirersDD = Accounts(snapshot);
                SaveOrLog(session, session.oldSecretAdmirersDD, FileName::secret_admirers, log);
                return DashboardCount{Tab::Engagement, 3, CountOf(session.oldSecretAdmirersDD.size())};
            }
            case AccountListKind::NotFollowingBack:
            case AccountListKind::NotFollowingYouBack:
                break;
        }
    } catch (const std::exception& e) {
        // Nothing was stored: the accounts stay in their list for a later close, and the dashboard keeps
        // showing them as news.
        LogSaveFailure(snapshot.kind, e, log);
    }
    return std::nullopt;
}

}  // namespace orbilan
