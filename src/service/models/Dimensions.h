/*
 * A height and width pair, both 0 until filled in.
 */
#pragma once

#include <cstdint>

namespace orbilan {

struct Dimensions {
    std::int64_t Height = 0;
    std::int64_t Width = 0;
};

}  // namespace orbilan
