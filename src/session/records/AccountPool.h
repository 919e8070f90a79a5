#pragma once

#include <memory>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "service/models/Follower.h"

namespace orbilan {

// Makes the account records read from several files one object per account and content, so that a record that
// was shared between lists before a save (a story's viewer and its entry in the hidden-viewer history) is shared
// again after the load, and a mark set or cleared through one list shows in the others. Records of one id that
// differ in any field stay apart, as they were.
class AccountPool {
public:
    FollowerPtr Intern(FollowerPtr record) {
        std::vector<FollowerPtr>& same = byId_[record->Id];
        for (const FollowerPtr& known : same) {
            if (*known == *record) return known;
        }
        same.push_back(record);
        return record;
    }

private:
    absl::flat_hash_map<int64_t, std::vector<FollowerPtr>> byId_;
};

}  // namespace orbilan
