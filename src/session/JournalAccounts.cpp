#include "session/JournalAccounts.h"

namespace orbilan {

uint32_t JournalAccounts::Add(const FollowerPtr& account) {
    const auto index = static_cast<uint32_t>(accounts_.size());
    accounts_.push_back(account);
    written_.push_back(*account);
    index_.try_emplace(account.get(), index);
    return index;
}

uint32_t JournalAccounts::IndexOrAdd(const FollowerPtr& account, ByteWriter& out) {
    if (auto found = index_.find(account.get()); found != index_.end()) return found->second;
    out.Byte(journal::ACCOUNT);
    WriteAccountRecord(out, *account);
    return Add(account);
}

uint32_t JournalAccounts::Change::IndexOf(const FollowerPtr& account) {
    if (auto found = accounts_.index_.find(account.get()); found != accounts_.index_.end())
        return found->second;
    auto [slot, added] =
        addedIndex_.try_emplace(account.get(), static_cast<uint32_t>(accounts_.Size() + added_.size()));
    if (added) added_.push_back(account);
    return slot->second;
}

void JournalAccounts::Change::FindUpdates() {
    updated_.clear();
    for (uint32_t index = 0; index < accounts_.Size(); ++index) {
        if (*accounts_.accounts_[index] != accounts_.written_[index]) updated_.push_back(index);
    }
}

uint64_t JournalAccounts::Change::Write(ByteWriter& out) const {
    const size_t start = out.Size();
    for (const FollowerPtr& account : added_) {
        out.Byte(journal::ACCOUNT);
        WriteAccountRecord(out, *account);
    }
    const uint64_t added = out.Size() - start;
    for (uint32_t index : updated_) {
        out.Byte(journal::ACCOUNT_UPDATE);
        out.Varint(index);
        WriteAccountRecord(out, *accounts_.accounts_[index]);
    }
    return added;
}

void JournalAccounts::Change::Commit() {
    for (const FollowerPtr& account : added_) accounts_.Add(account);
    for (uint32_t index : updated_) accounts_.written_[index] = *accounts_.accounts_[index];
}

}  // namespace orbilan
