#pragma once

#include <string>

namespace orbilan {

// A JSON value the client keeps without converting it, as the service sent it.
struct RawJson {
    std::string text;

    bool operator==(const RawJson&) const = default;
};

}  // namespace orbilan
