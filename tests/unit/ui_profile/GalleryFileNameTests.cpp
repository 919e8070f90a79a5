/*
 * Checks that a local time becomes a name of year, month, day, hour and minute, each padded with
 * zeros to a fixed width, so 999 is written 0999.
 */
#include <gtest/gtest.h>

#include "ui/profile/GalleryFileName.h"

namespace orbilan {
namespace {

TEST(GalleryFileName, TwelveDigitsOfTheLocalMinute) {
    struct Case {
        int year, month, day, hour, minute;
        const char* name;
    };
    const Case cases[] = {
        {2026, 12, 24, 15, 7, "202612241507"},
        {2027, 1, 1, 0, 0, "202701010000"},
        {2028, 2, 29, 23, 59, "202802292359"},
        {999, 5, 6, 7, 8, "099905060708"},
    };
    for (const auto& c : cases) {
        std::tm local{};
        // The tm structure counts years from 1900 and months from 0.
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        // Seconds are dropped, not rounded: 23:59:59 stays 2359.
        local.tm_sec = 59;
        EXPECT_EQ(GalleryFileName(local), c.name);
    }
}

}  // namespace
}  // namespace orbilan
