#include "ui/lists/AccountBatches.h"

#include <algorithm>
#include <utility>

namespace orbilan {

AccountBatches::AccountBatches(std::vector<AccountEntry> entries, NewMark mark)
    : entries_(std::move(entries)), mark_(mark) {}

void AccountBatches::RevealUpTo(size_t end) {
    end = std::min(end, entries_.size());
    for (size_t i = revealed_; i < end; ++i) {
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
    revealed_ = std::max(revealed_, end);
}

}  // namespace orbilan
