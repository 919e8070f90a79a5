#pragma once

#include <cstdint>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "service/models/Follower.h"
#include "session/records/JournalCodec.h"

namespace orbilan {

namespace journal {
// The operations every history journal numbers first.
inline constexpr uint8_t ACCOUNT = 1;         // account record; takes the next account index
inline constexpr uint8_t ACCOUNT_UPDATE = 2;  // index, account record
}  // namespace journal

// The accounts a history journal holds, by index, with their contents as last written, so that a save can
// tell whose marks changed. The records are kept, so no other record can take the address of one the file
// refers to.
class JournalAccounts {
public:
    size_t Size() const { return accounts_.size(); }
    const FollowerPtr& At(uint32_t index) const { return accounts_[index]; }

    // Holds `account` as written; its index.
    uint32_t Add(const FollowerPtr& account);
    // The index of `account`; one not held yet is held, and its ACCOUNT operation goes to `out`.
    uint32_t IndexOrAdd(const FollowerPtr& account, ByteWriter& out);

    // What one save adds to the accounts. Nothing of it is held until Commit, which runs once the segment is
    // on disk, so a failed write leaves the accounts as they were.
    class Change {
    public:
        explicit Change(JournalAccounts& accounts) : accounts_(accounts) {}
        // The index `account` has once the segment is on disk; one the journal does not hold is added.
        uint32_t IndexOf(const FollowerPtr& account);
        // Notes every held account whose contents changed since written.
        void FindUpdates();
        bool Empty() const { return added_.empty() && updated_.empty(); }
        const std::vector<FollowerPtr>& Added() const { return added_; }
        const std::vector<uint32_t>& Updated() const { return updated_; }
        // An ACCOUNT operation for each account added, then an ACCOUNT_UPDATE for each one changed; yields the
        // bytes of the ACCOUNT operations, by which a fresh copy grows.
        uint64_t Write(ByteWriter& out) const;
        void Commit();

    private:
        JournalAccounts& accounts_;
        std::vector<FollowerPtr> added_;
        absl::flat_hash_map<const Follower*, uint32_t> addedIndex_;
        std::vector<uint32_t> updated_;
    };

private:
    std::vector<FollowerPtr> accounts_;
    std::vector<Follower> written_;
    absl::flat_hash_map<const Follower*, uint32_t> index_;
};

}  // namespace orbilan
