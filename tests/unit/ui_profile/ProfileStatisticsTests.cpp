/*
 * Checks the profile figures together with their text form. AverageLikes feeds EngagementRate, and
 * the results go straight into FormatNumber or FormatPercent, so a figure that can't be computed
 * travels through as an empty optional and ends as the dash. PostsWithLikes supplies posts that
 * carry nothing but a like count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ui/profile/ProfileStatistics.h"

namespace orbilan {
namespace {

std::vector<Media> PostsWithLikes(std::initializer_list<int64_t> likes) {
    std::vector<Media> posts;
    for (int64_t count : likes) {
        Media post;
        post.LikesCount = EdgeFollowClass{count};
        posts.push_back(post);
    }
    return posts;
}

TEST(ProfileStatistics, RatioAverageAndRateOfTheScreens) {
    // 400 followers over 160 followings; ten posts with 300 likes in all.
    const auto posts = PostsWithLikes({10, 20, 30, 40, 50, 20, 30, 40, 30, 30});
    const auto average = ProfileStatistics::AverageLikes(posts);
    EXPECT_EQ(FormatNumber(ProfileStatistics::FollowerRatio(400, 160), 2, "en"), "2.50");
    EXPECT_EQ(FormatNumber(ProfileStatistics::FollowerRatio(250, 100), 2, "en"), "2.50");
    EXPECT_EQ(FormatNumber(average, 0, "en"), "30");
    // The average of 30 over 400 followers is 0.075, shown as 7.50%.
    EXPECT_EQ(FormatPercent(ProfileStatistics::EngagementRate(average, 400), "en"), "7.50%");
}

TEST(ProfileStatistics, TheAverageCountsTheFirst21PostsOnly) {
    std::vector<Media> posts = PostsWithLikes({});
    // The nine posts after the first 21 have 1000 likes, so letting in even one would lift the
    // average from 10 to 55.
    for (int i = 0; i < 30; ++i) posts.push_back(PostsWithLikes({i < 21 ? 10 : 1000})[0]);
    EXPECT_DOUBLE_EQ(*ProfileStatistics::AverageLikes(posts), 10.0);
    // With fewer than 21 posts the divisor is the real number of posts, here 15.
    EXPECT_DOUBLE_EQ(*ProfileStatistics::AverageLikes(std::span(posts).first(15)), 10.0);
    Media withoutCount;
    // A post without a count adds no likes but still counts in the divisor: (0 + 10) / 2 = 5.
    EXPECT_DOUBLE_EQ(*ProfileStatistics::AverageLikes(std::vector<Media>{withoutCount, posts[0]}), 5.0);
}

TEST(ProfileStatistics, NumbersWithoutMeaningAreADash) {
    const std::string dash(UNDEFINED_NUMBER);
    EXPECT_FALSE(ProfileStatistics::AverageLikes({}));  // the screens then keep their template's texts
    EXPECT_EQ(FormatNumber(ProfileStatistics::FollowerRatio(400, 0), 2, "en"), dash);
    // Zero followers is a real ratio of 0; only zero followings leaves nothing to divide by.
    EXPECT_EQ(FormatNumber(ProfileStatistics::FollowerRatio(0, 10), 2, "en"), "0.00");
    EXPECT_EQ(FormatPercent(ProfileStatistics::EngagementRate(30.0, 0), "en"), dash);
    EXPECT_EQ(FormatPercent(ProfileStatistics::EngagementRate(std::nullopt, 400), "en"), dash);
    EXPECT_EQ(FormatNumber(std::numeric_limits<double>::quiet_NaN(), 2, "en"), dash);
    EXPECT_EQ(FormatNumber(std::numeric_limits<double>::infinity(), 0, "en"), dash);
}

TEST(ProfileStatistics, FormatsWithTheLanguagesSeparatorAndRoundsHalvesUp) {
    struct Case {
        double value;
        int decimals;
        const char* language;
        const char* text;
    };
    // 0.125 and 30.5 are exact in binary, so they are true ties: rounding half to even would give
    // 0.12 and 30. A small negative value loses its sign when it rounds to zero, and thousands are
    // not grouped.
    const Case cases[] = {
        {2.5, 2, "en", "2.50"},        {2.5, 2, "de", "2,50"},      {2.5, 2, "da", "2,50"},
        {2.5, 2, "es", "2,50"},        {2.5, 2, "fr", "2,50"},      {2.5, 2, "it", "2,50"},
        {2.5, 2, "pt", "2,50"},        {2.5, 2, "tr", "2,50"},      {29.5, 0, "de", "30"},
        {30.5, 0, "en", "31"},         {0.125, 2, "en", "0.13"},    {1234567.891, 2, "fr", "1234567,89"},
        {-0.001, 2, "en", "0.00"},     {0.0, 0, "en", "0"},         {7.4999, 2, "tr", "7,50"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatNumber(c.value, c.decimals, c.language), c.text) << c.value << " " << c.language;
    }
    // The value is already in percent, so formatting adds the sign without multiplying by 100.
    EXPECT_EQ(FormatPercent(7.5, "pt"), "7,50%");
}

}  // namespace
}  // namespace orbilan
