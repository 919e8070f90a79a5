/*
 * Shortens counts by the length of their decimal text, without rounding: 1999 gives "1K", 12345
 * "+9K" and 2500000 "2M".
 */
#include "ui/util/UtilTools.h"

namespace orbilan {

std::string UtilTools::IntToStrigChar3(std::int32_t value) {
    const std::string s = std::to_string(value);
    const size_t n = s.size();
    if (n < 4) return s;
    if (n == 4) return s.substr(0, 1) + "K";
    if (n == 5 || n == 6) return "+9K";
    if (n == 7) return s.substr(0, 1) + "M";
    return "+9M";
}

// For example, 4294967301 is cut to 5.
std::string UtilTools::LongToStrigChar3(std::int64_t value) {
    return IntToStrigChar3(static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xffffffffu)));
}

}  // namespace orbilan
