/*
 * Checks that PostRanking::Rank puts the highest like counts first in mediasMost and the lowest
 * first in mediasLeast, each cut to the limit passed in. Posts builds the input from bare counts,
 * and Likes turns a result back into counts so a whole order can be compared at once.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/profile/PostRanking.h"

namespace orbilan {
namespace {

std::vector<Media> Posts(const std::vector<int64_t>& likes) {
    std::vector<Media> posts;
    for (size_t i = 0; i < likes.size(); ++i) {
        Media post;
        // The Id records the input position, which tells posts with equal counts apart.
        post.Id = std::to_string(i);
        post.LikesCount = EdgeFollowClass{likes[i]};
        posts.push_back(post);
    }
    return posts;
}

std::vector<int64_t> Likes(const std::vector<Media>& posts) {
    std::vector<int64_t> likes;
    for (const auto& post : posts) likes.push_back(post.LikesCount->Count);
    return likes;
}

TEST(PostRanking, FewPostsShowAllOfThemOnBothTabsInOppositeOrders) {
    const auto ranking = PostRanking::Rank(Posts({3, 9, 1, 7, 5}), 20);
    EXPECT_EQ(Likes(ranking.mediasMost), (std::vector<int64_t>{9, 7, 5, 3, 1}));
    EXPECT_EQ(Likes(ranking.mediasLeast), (std::vector<int64_t>{1, 3, 5, 7, 9}));
    EXPECT_TRUE(PostRanking::Rank({}, 20).mediasMost.empty());
}

TEST(PostRanking, ManyPostsShowTheTwentyAtEachEnd) {
    // 100 posts with distinct counts, in a shuffled order: 0, 37, 74, ... (mod 100).
    std::vector<int64_t> likes;
    // 37 shares no factor with 100, so each count from 0 to 99 occurs exactly once.
    for (int64_t i = 0; i < 100; ++i) likes.push_back(i * 37 % 100);
    const auto ranking = PostRanking::Rank(Posts(likes), 20);
    // Stops the test on a wrong size, before the loop indexes up to 19.
    ASSERT_EQ(ranking.mediasMost.size(), 20u);
    ASSERT_EQ(ranking.mediasLeast.size(), 20u);
    for (int64_t i = 0; i < 20; ++i) {
        EXPECT_EQ(ranking.mediasMost[i].LikesCount->Count, 99 - i);
        EXPECT_EQ(ranking.mediasLeast[i].LikesCount->Count, i);
    }
}

TEST(PostRanking, EqualCountsKeepTheirOrderSoEveryOpeningRanksAlike) {
    const auto ranking = PostRanking::Rank(Posts({5, 8, 5, 8, 5}), 20);
    std::vector<std::string> most;
    for (const auto& post : ranking.mediasMost) most.push_back(*post.Id);
    // The 8s came in at positions 1 and 3, the 5s at 0, 2 and 4.
    EXPECT_EQ(most, (std::vector<std::string>{"1", "3", "0", "2", "4"}));
}

}  // namespace
}  // namespace orbilan
