#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "service/models/Media.h"

namespace orbilan {

// The three numbers of a profile screen. A number without a meaning (a divisor of 0) is none, so the screens
// can show a dash instead of "NaN" or "Infinity".
struct ProfileStatistics {
    // Posts the statistics look at, counted from the newest.
    static constexpr size_t POSTS_COUNTED = 21;

    static std::optional<double> FollowerRatio(int64_t followers, int64_t followings);
    // The mean like count of the first `count` posts (all of them when there are fewer); none without posts.
    static std::optional<double> AverageLikes(std::span<const Media> posts, size_t count = POSTS_COUNTED);
    // average / followers × 100; none when either is missing or followers is 0.
    static std::optional<double> EngagementRate(std::optional<double> averageLikes, int64_t followers);
};

// The number with `decimals` decimals (halves rounded away from zero) and the decimal separator of the language
// ("en" a point, the other languages a comma); the dash for none.
std::string FormatNumber(std::optional<double> value, int decimals, std::string_view language);
// As FormatNumber with two decimals, followed by "%"; the dash alone for none.
std::string FormatPercent(std::optional<double> value, std::string_view language);

inline constexpr std::string_view UNDEFINED_NUMBER = "\u2013";

}  // namespace orbilan
