#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "host/async/Routine.h"
#include "service/models/Follower.h"

namespace orbilan {

// One entry of an account list screen: the account and whether its row shows the new marker.
struct AccountEntry {
    FollowerPtr follower;
    bool isNew = false;
};

// Where an entry's new marker comes from. Listed: fixed when the screen takes its entries (the entry came from
// the current list, not the stored one). The two flag kinds are read from the account when the entry is
// revealed; a profile viewer's flag is then cleared, a secret admirer's stays.
enum class NewMark { Listed, ProfileViewerFlag, SecretAdmirerFlag };

// Which entries of a list screen are revealed. A screen reveals its entries in batches of DELTA_ITEMS + 1 as the
// user reaches the bottom; the list view shows the revealed prefix. Everything a row shows is read here, once,
// when its entry is revealed, so a recycled row shows exactly what a fresh one would.
class AccountBatches {
public:
    static constexpr int DELTA_ITEMS = 21;
    static constexpr size_t BATCH_SIZE = DELTA_ITEMS + 1;

    AccountBatches() = default;
    AccountBatches(std::vector<AccountEntry> entries, NewMark mark);

    size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    size_t Revealed() const { return revealed_; }
    bool AllRevealed() const { return revealed_ == entries_.size(); }

    // Reveals the next batch (or all that is left) and yields how many entries it revealed.
    size_t RevealNext();
    void RevealAll();

    // Valid for revealed entries; a marker read at reveal time stays with the entry.
    const AccountEntry& Entry(size_t index) const { return entries_[index]; }
    const std::vector<AccountEntry>& Entries() const { return entries_; }

private:
    void Reveal(size_t count);

    std::vector<AccountEntry> entries_;
    NewMark mark_ = NewMark::Listed;
    size_t revealed_ = 0;
};

// The batch routine of a list screen: reveals a batch, and after every full batch waits a frame and then until
// the list is scrolled to its bottom before revealing the next; ends when every entry is revealed. So a list of
// exactly one batch pauses once and ends when resumed. `revealed` runs after each batch with the new count,
// `ended` when the routine ends.
host::Routine RevealInBatches(AccountBatches& batches, std::function<bool()> atBottom,
                              std::function<void(size_t revealedCount)> revealed,
                              std::function<void()> ended = nullptr);

}  // namespace orbilan
