#pragma once

#include <cstdint>
#include <string>

namespace orbilan {

// Status and body text of one request. Nothing here interprets them: the callers decide.
struct ResponseResult {
    int32_t Code = 0;
    std::string ResponseBody;  // empty when nothing was read
};

}  // namespace orbilan
