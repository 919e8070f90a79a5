#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "service/models/Follower.h"

namespace orbilan {

// One entry of a history list: the account and the moment it was stored. An entry never changes after it is
// made, so lists hold it by value; the account inside is shared, so its marks are seen through every list.
struct FollowerDD {
    std::shared_ptr<Follower> follower;
    std::chrono::system_clock::time_point timestamp;
};

using FollowerDDList = std::vector<FollowerDD>;

}  // namespace orbilan
