#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orbilan {

// One rendition of a story's picture or video.
struct DisplayResource {
    std::optional<std::string> Src;
    std::int64_t ConfigHeight = 0;
    std::int64_t ConfigWidth = 0;
};

}  // namespace orbilan
