#include "ui/lists/AccountListExport.h"

#include <unordered_map>

#include "session/FileName.h"
#include "session/InstagramController.h"

namespace orbilan {
namespace {

// The stored lists take their files' names, as `orbilan export` names its files: one list, one name. Exports
// written under an older name ("blocked_you") stay as they are; nothing reads them back.
std::string ListNameOf(AccountListKind kind) {
    switch (kind) {
        case AccountListKind::NewFollowers: return std::string(FileNameText(FileName::new_followers));
        case AccountListKind::LostFollowers: return std::string(FileNameText(FileName::lost_followers));
        case AccountListKind::BlockedYou: return std::string(FileNameText(FileName::block_users));
        case AccountListKind::NotFollowingBack: return "not_following_back";
        case AccountListKind::NotFollowingYouBack: return "not_following_you_back";
        case AccountListKind::ProfileViewers: return "profile_viewers";
        case AccountListKind::SecretAdmirers: return "secret_admirers";
    }
    return "list";
}

const FollowerDDList* HistoryOf(AccountListKind kind, const InstagramController& session) {
    switch (kind) {
        case AccountListKind::NewFollowers: return &session.oldNewFollowersDD;
        case AccountListKind::LostFollowers: return &session.oldLostFollowersDD;
        case AccountListKind::BlockedYou: return &session.oldBlockUsersDD;
        default: return nullptr;
    }
}

}  // namespace

ExportTable ExportTableOf(const AccountListSnapshot& snapshot, const InstagramController& session) {
    const AccountListKind kind = snapshot.kind;
    const FollowerDDList* history = HistoryOf(kind, session);
    ExportTable table;
    table.listName = ListNameOf(kind);
    table.hasTimestamp = history != nullptr;
    table.hasNewMark = kind != AccountListKind::NotFollowingBack && kind != AccountListKind::NotFollowingYouBack;

    // The newest moment each stored account was stored at.
    std::unordered_map<int64_t, std::chrono::system_clock::time_point> stored;
    if (history) {
        for (const FollowerDD& entry : *history) {
            if (!entry.follower) continue;
            auto [it, added] = stored.try_emplace(entry.follower->Id, entry.timestamp);
            if (!added && entry.timestamp > it->second) it->second = entry.timestamp;
        }
    }
    const AccountBatches& batches = snapshot.batches;
    table.rows.reserve(batches.Size());
    for (size_t i = 0; i < batches.Size(); ++i) {
        const FollowerPtr& account = batches.Accounts()[i];
        if (!account) continue;
        ExportRow row = RowOf(*account);
        if (i < batches.Revealed()) {
            const AccountEntry& entry = batches.Entry(i);
            if (entry.fullName && !row.fullName) row.fullName = entry.fullName;
            row.isNew = entry.isNew;
        } else if (kind == AccountListKind::ProfileViewers) {
            row.isNew = account->IsNewProfileViewer;
        } else if (kind == AccountListKind::SecretAdmirers) {
            row.isNew = account->IsNewSecretAdmirer;
        } else {
            row.isNew = batches.ListedNew(i);
        }
        // An entry of the current list is not stored yet, even if the account was stored once before.
        if (history && !row.isNew) {
            if (auto it = stored.find(account->Id); it != stored.end()) row.timestamp = it->second;
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace orbilan
