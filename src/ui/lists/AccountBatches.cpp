#include "ui/lists/AccountBatches.h"

#include <algorithm>
#include <utility>

#include "host/async/Awaiters.h"

namespace orbilan {

AccountBatches::AccountBatches(std::vector<AccountEntry> entries, NewMark mark)
    : entries_(std::move(entries)), mark_(mark) {}

size_t AccountBatches::RevealNext() {
    const size_t count = std::min(BATCH_SIZE, entries_.size() - revealed_);
    Reveal(count);
    return count;
}

void AccountBatches::RevealAll() { Reveal(entries_.size() - revealed_); }

void AccountBatches::Reveal(size_t count) {
    for (size_t i = revealed_; i < revealed_ + count; ++i) {
        AccountEntry& entry = entries_[i];
        switch (mark_) {
            case NewMark::Listed:
                break;
            case NewMark::ProfileViewerFlag:
                entry.isNew = entry.follower->IsNewProfileViewer;
                entry.follower->IsNewProfileViewer = false;
                break;
            case NewMark::SecretAdmirerFlag:
                entry.isNew = entry.follower->IsNewSecretAdmirer;
                break;
        }
    }
    revealed_ += count;
}

host::Routine RevealInBatches(AccountBatches& batches, std::function<bool()> atBottom,
                              std::function<void(size_t revealedCount)> revealed, std::function<void()> ended) {
    while (!batches.AllRevealed()) {
        const size_t count = batches.RevealNext();
        if (revealed) revealed(batches.Revealed());
        if (count < AccountBatches::BATCH_SIZE) break;
        co_await host::NextFrame();
        while (!atBottom()) co_await host::NextFrame();
    }
    if (ended) ended();
}

}  // namespace orbilan
