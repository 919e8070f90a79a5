#pragma once

#include <chrono>
#include <optional>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/chart/TimeChart.h"
#include "session/timeline/TimelineRecords.h"

namespace orbilan {

struct AppTheme;
class ILocalizer;

// The span a growth screen shows, back from the newest run.
enum class GrowthRange : uint8_t { Days30, Days90, Year, All };

// "30d", "90d", "1y", "all"; nothing for another word.
std::optional<GrowthRange> GrowthRangeFromName(std::string_view name);

// Fills the two charts of the growth screen from the runs (oldest first): followers and followings as lines with
// new followers and lost followers (below zero) as bars on a second axis; profile viewers and story views as
// lines. Texts come from the localizer and dates and numbers in its language; colours and sizes from the theme.
void ShowGrowth(host::TimeChart& followers, host::TimeChart& views, std::span<const RunCountsDD> runs,
                GrowthRange range, ILocalizer& text, std::string_view language, const AppTheme& theme);

}  // namespace orbilan
