#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/chart/ChartModel.h"

namespace orbilan {

// A whole number with the language's thousands separator: "10,234", "10.234", "10 234" (French, a narrow
// no-break space).
std::string GroupedNumber(int64_t value, std::string_view language);

// The label of a time axis tick (UTC, as the ticks are chosen): "14:05" for minutes and hours, "3 Mar" for days, the month's
// short name for months ("Jan" gives way to the year, so a year's axis says where it turns), the year for years.
std::string ChartTickText(int64_t time, host::TimeUnit unit, std::string_view language);

// A run's date in the callout: "3 Mar 2026".
std::string ChartDateText(int64_t time, std::string_view language);

}  // namespace orbilan
