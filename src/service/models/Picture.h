#pragma once

#include <cstdint>
#include <vector>

namespace orbilan {

// A downloaded picture. The host has no decoded picture type yet, so this carries the encoded bytes
// (PNG or JPEG, or whatever the server answered); the screens decode it.
struct Picture {
    std::vector<std::uint8_t> bytes;
};

}  // namespace orbilan
