#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "service/models/Follower.h"

namespace orbilan {

// An account with a count, for rankings; never stored.
struct LikesCount {
    LikesCount(std::shared_ptr<Follower> user, int32_t likesCount) : user(std::move(user)), likesCount(likesCount) {}

    std::shared_ptr<Follower> user;
    int32_t likesCount = 0;
};

}  // namespace orbilan
