#pragma once

#include <cstdint>
#include <string>

namespace orbilan {

// The app's short number format: at most three characters, so counts fit their badges.
struct UtilTools {
    static std::string IntToStrigChar3(std::int32_t value);
    // The value is cut to its low 32 bits first, as the counts of other records are.
    static std::string LongToStrigChar3(std::int64_t value);
};

}  // namespace orbilan
