#pragma once

#include <cstdint>

namespace orbilan {

// One count of the service (followers, followings, likes, comments).
struct EdgeFollowClass {
    std::int64_t Count = 0;

    bool operator==(const EdgeFollowClass&) const = default;
};

}  // namespace orbilan
