/*
 * Ranks posts by like count through a sorted list of positions, then copies the front of that
 * order into one list and its back, reversed, into the other. With fewer than twice countMax
 * posts, some appear in both.
 */
#include "ui/profile/PostRanking.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace orbilan {

PostRanking PostRanking::Rank(std::span<const Media> medias, size_t countMax) {
    auto likes = [&medias](size_t i) -> int64_t {
        // A post without a like count ranks as 0 likes.
        return medias[i].LikesCount ? medias[i].LikesCount->Count : 0;
    };
    // Sorting positions instead of posts: only the posts shown are copied, whatever the account's size.
    std::vector<size_t> order(medias.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return likes(a) > likes(b); });

    const size_t n = std::min(countMax, order.size());
    PostRanking ranking;
    ranking.mediasMost.reserve(n);
    ranking.mediasLeast.reserve(n);
    for (size_t i = 0; i < n; ++i) ranking.mediasMost.push_back(medias[order[i]]);
    // Reading from the back also reverses ties: likes 5, 9, 5 give the order 1, 0, 2, so the
    // least-liked side lists posts 2, 0, 1.
    for (size_t i = 0; i < n; ++i) ranking.mediasLeast.push_back(medias[order[order.size() - 1 - i]]);
    return ranking;
}

}  // namespace orbilan
