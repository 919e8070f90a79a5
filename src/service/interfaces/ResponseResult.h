#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orbilan {

// Status and body text of one request. Nothing here interprets them: the callers decide.
struct ResponseResult {
    int32_t Code = 0;
    std::string ResponseBody;  // empty when nothing was read
    std::optional<double> RetryAfterSeconds;  // the answer's Retry-After in seconds, when it gave one
};

}  // namespace orbilan
