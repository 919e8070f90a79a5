#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "service/models/Media.h"

namespace orbilan {

// The posts with the most and the fewest likes, as the liked-posts screen shows them on its two tabs.
struct PostRanking {
    std::vector<Media> mediasMost;   // most liked first
    std::vector<Media> mediasLeast;  // least liked first

    // Ranks a copy of `medias` by like count; each side gets min(countMax, posts) posts. Posts with equal counts
    // keep the order they have in `medias` on the most-liked side, so the ranking is the same on every opening.
    static PostRanking Rank(std::span<const Media> medias, size_t countMax);
};

}  // namespace orbilan
