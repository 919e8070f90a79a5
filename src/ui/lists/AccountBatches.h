#pragma once

#include <cstddef>
#include <vector>

#include "service/models/Follower.h"
#include "ui/items/UserItemData.h"

namespace orbilan {

// One entry of an account list screen: the account, whether its row shows the new marker, and how far its row's
// set-up got.
using AccountEntry = UserItemData;

// Where an entry's new marker comes from. Listed: fixed when the screen takes its entries (the entry came from
// the current list, not the stored one). The two flag kinds are read from the account when the entry is
// revealed; a profile viewer's flag is then cleared, a secret admirer's stays.
enum class NewMark { Listed, ProfileViewerFlag, SecretAdmirerFlag };

// The entries of a list screen and how many are revealed. The screen reveals them in batches of DELTA_ITEMS + 1
// as the user reaches the bottom (host::RevealInBatches), or all at once; the list view shows the revealed
// prefix. A row's new marker is read here, once, when its entry is revealed, so a recycled row shows exactly
// what a fresh one would.
class AccountBatches {
public:
    static constexpr int DELTA_ITEMS = 21;
    static constexpr size_t BATCH_SIZE = DELTA_ITEMS + 1;

    AccountBatches() = default;
    // `listedNew[i]` marks accounts[i] new when the mark is Listed (empty otherwise). A row's entry is made only
    // when it is revealed, so a list of 10^5 accounts costs little more than the copy of its pointers.
    AccountBatches(FollowerList accounts, std::vector<char> listedNew, NewMark mark);

    size_t Size() const { return accounts_.size(); }
    bool Empty() const { return accounts_.empty(); }
    size_t Revealed() const { return entries_.size(); }
    bool AllRevealed() const { return Revealed() == Size(); }
    // Every account the screen took, revealed or not, in order.
    const FollowerList& Accounts() const { return accounts_; }
    // Whether account `index` came marked new from the current list (the Listed mark).
    bool ListedNew(size_t index) const { return index < listedNew_.size() && listedNew_[index] != 0; }

    // Reveals entries [Revealed(), end): reads their markers (and clears a profile viewer's flag).
    void RevealUpTo(size_t end);
    void RevealAll() { RevealUpTo(Size()); }

    // Valid for revealed entries; a marker read at reveal time stays with the entry.
    const AccountEntry& Entry(size_t index) const { return entries_[index]; }
    AccountEntry& Entry(size_t index) { return entries_[index]; }
    const std::vector<AccountEntry>& Entries() const { return entries_; }

private:
    FollowerList accounts_;
    std::vector<char> listedNew_;
    NewMark mark_ = NewMark::Listed;
    std::vector<AccountEntry> entries_;
};

}  // namespace orbilan
