/*
 * Computes profile figures and turns them into text for a given language. A figure that cannot be
 * computed, such as one with a zero divisor, is an empty optional rather than 0, and the
 * formatters write UNDEFINED_NUMBER for it. AverageLikes feeds EngagementRate, so an account
 * without posts has neither.
 */
#include "ui/profile/ProfileStatistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace orbilan {
namespace {

// The languages that write a decimal comma; the others (English) write a point.
constexpr std::array<std::string_view, 7> COMMA_LANGUAGES = {"da", "de", "es", "fr", "it", "pt", "tr"};

char DecimalSeparator(std::string_view language) {
    return std::find(COMMA_LANGUAGES.begin(), COMMA_LANGUAGES.end(), language) != COMMA_LANGUAGES.end() ? ',' : '.';
}

int64_t Likes(const Media& post) { return post.LikesCount ? post.LikesCount->Count : 0; }

}  // namespace

std::optional<double> ProfileStatistics::FollowerRatio(int64_t followers, int64_t followings) {
    // 300 followers and 200 followings give 1.5; following nobody gives no ratio.
    if (followings == 0) return std::nullopt;
    return static_cast<double>(followers) / static_cast<double>(followings);
}

std::optional<double> ProfileStatistics::AverageLikes(std::span<const Media> posts, size_t count) {
    // Averages the first `count` posts in the given order, or all of them when there are fewer; a
    // post without a like count adds 0 but still counts in the divisor.
    const size_t n = std::min(count, posts.size());
    if (n == 0) return std::nullopt;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<double>(Likes(posts[i]));
    return sum / static_cast<double>(n);
}

std::optional<double> ProfileStatistics::EngagementRate(std::optional<double> averageLikes, int64_t followers) {
    if (!averageLikes || followers == 0) return std::nullopt;
    // An average of 50 likes with 2000 followers gives 50 / 2000 * 100 = 2.5 percent.
    return *averageLikes / static_cast<double>(followers) * 100.0;
}

std::string FormatNumber(std::optional<double> value, int decimals, std::string_view language) {
    if (!value || !std::isfinite(*value)) return std::string(UNDEFINED_NUMBER);
    decimals = std::clamp(decimals, 0, 6);
    // Rounding is done here because std::round takes halves away from zero, while printing alone
    // may not: 0.125 with 2 decimals becomes 12.5, then 13, then 0.13.
    double scaled = *value;
    for (int i = 0; i < decimals; ++i) scaled *= 10.0;
    // Beyond 2^53 every double is a whole number already, so rounding only matters below it.
    if (std::fabs(scaled) < 9.0e15) scaled = std::round(scaled);
    double rounded = scaled;
    for (int i = 0; i < decimals; ++i) rounded /= 10.0;
    // -0.001 with 2 decimals rounds to negative zero, which compares equal to 0.0, so the
    // assignment drops its sign.
    if (rounded == 0.0) rounded = 0.0;  // no "-0.00"
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded);
    std::string text(buffer);
    // With 0 decimals the text has no point and stays unchanged.
    if (const size_t point = text.find('.'); point != std::string::npos) text[point] = DecimalSeparator(language);
    return text;
}

std::string FormatPercent(std::optional<double> value, std::string_view language) {
    // Checked here as well as in FormatNumber, so the undefined text gets no percent sign.
    if (!value || !std::isfinite(*value)) return std::string(UNDEFINED_NUMBER);
    return FormatNumber(value, 2, language) + "%";
}

}  // namespace orbilan
