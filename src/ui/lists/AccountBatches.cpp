#include "ui/lists/AccountBatches.h"

#include <algorithm>
#include <utility>

namespace orbilan {

AccountBatches::AccountBatches(FollowerList accounts, std::vector<char> listedNew, NewMark mark)
    : accounts_(std::move(accounts)), listedNew_(std::move(listedNew)), mark_(mark) {}

void AccountBatches::RevealUpTo(size_t end) {
    end = std::min(end, accounts_.size());
    if (end <= entries_.size()) return;
    entries_.reserve(end);
    for (size_t i = entries_.size(); i < end; ++i) {
        AccountEntry entry;
        entry.follower = accounts_[i];
        switch (mark_) {
            case NewMark::Listed:
                entry.isNew = i < listedNew_.size() && listedNew_[i] != 0;
                break;
            case NewMark::ProfileViewerFlag:
                entry.isNew = entry.follower->IsNewProfileViewer;
                entry.follower->IsNewProfileViewer = false;
                break;
            case NewMark::SecretAdmirerFlag:
                entry.isNew = entry.follower->IsNewSecretAdmirer;
                break;
        }
        entries_.push_back(std::move(entry));
    }
}

}  // namespace orbilan
