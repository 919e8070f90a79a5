#pragma once

#include <cstdint>
#include <cstdlib>
#include <ostream>

#include "host/platform/Picture.h"
#include "host/render/PaintTypes.h"

namespace host::testing {

inline Rgba8 PixelAt(const Picture& p, int x, int y) {
    const uint8_t* px = &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4];
    return Rgba8{px[0], px[1], px[2], px[3]};
}

// Colours compared with a tolerance for rounding in blending.
inline bool Near(Rgba8 a, Rgba8 b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

// Pixels in a rectangle that differ from the background: text ink, say.
inline int CountDiffering(const Picture& p, int x0, int y0, int x1, int y1, Rgba8 background, int tolerance = 24) {
    int count = 0;
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x)
            if (!Near(PixelAt(p, x, y), background, tolerance)) ++count;
    return count;
}

}  // namespace host::testing

namespace host {
inline std::ostream& operator<<(std::ostream& os, const Rgba8& c) {
    return os << "rgba(" << int{c.r} << "," << int{c.g} << "," << int{c.b} << "," << int{c.a} << ")";
}
}  // namespace host
