#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orbilan {

// The account a post or story belongs to.
struct Owner {
    std::int64_t Id = 0;
    std::optional<std::string> Username;
};

}  // namespace orbilan
