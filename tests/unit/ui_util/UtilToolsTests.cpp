/*
 * Pins the abbreviated number text, at most three characters, that UtilTools returns for 32-bit
 * and 64-bit input.
 */
#include <gtest/gtest.h>

#include "ui/util/UtilTools.h"

namespace orbilan {
namespace {

TEST(UtilTools, ShortNumbersByDigitCount) {
    struct Case {
        std::int32_t value;
        const char* text;
    };
    // Rows straddle each change of format, such as 9999 and 10000; 2500000 giving 2M shows
    // truncation, not rounding.
    const Case cases[] = {
        {0, "0"},        {7, "7"},           {999, "999"},        {1000, "1K"},  {5432, "5K"},
        {9999, "9K"},    {10000, "+9K"},     {12345, "+9K"},      {999999, "+9K"}, {1000000, "1M"},
        {2500000, "2M"}, {10000000, "+9M"},  {2147483647, "+9M"}
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UtilTools::IntToStrigChar3(c.value), c.text) << c.value;
    }
}

TEST(UtilTools, LongValuesAreCutTo32Bits) {
    EXPECT_EQ(UtilTools::LongToStrigChar3(1234), "1K");
    // The low 32 bits hold 7; clamping instead of cutting would give +9M.
    EXPECT_EQ(UtilTools::LongToStrigChar3((std::int64_t{1} << 32) + 7), "7");
    EXPECT_EQ(UtilTools::LongToStrigChar3(std::int64_t{1} << 31), "+9M");  // wraps to a large negative
}

}  // namespace
}  // namespace orbilan
