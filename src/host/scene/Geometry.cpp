/*
 * Finds the overlap of rectangles and converts colours between hex text, floats and packed bytes.
 */
#include "host/scene/Geometry.h"

#include <algorithm>
#include <cmath>

namespace host {

Rect Rect::Intersect(const Rect& o) const {
    const float left = std::max(x, o.x);
    const float bottom = std::max(y, o.y);
    const float right = std::min(Right(), o.Right());
    const float top = std::min(Top(), o.Top());
    // Rectangles that only touch along an edge count as not overlapping.
    if (right <= left || top <= bottom) return {left, bottom, 0.0f, 0.0f};
    return {left, bottom, right - left, top - bottom};
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool Color::FromHex(std::string_view text, Color& out) {
    if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9)) return false;
    float parts[4] = {1, 1, 1, 1};
    // Each pass reads two digits: in "#FF8000" the second pass reads "80", 128, and stores about
    // 0.502. With six digits alpha keeps its preset 1.
    for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        const int hi = HexDigit(text[1 + i * 2]);
        const int lo = HexDigit(text[2 + i * 2]);
        if (hi < 0 || lo < 0) return false;
        parts[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {parts[0], parts[1], parts[2], parts[3]};
    return true;
}

uint32_t Color::ToRgba8() const {
    auto byte = [](float v) {
        // Clamping keeps an out-of-range component from spilling into its neighbour's bits. 0.5
        // gives 127.5, which rounds to 128.
        return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return byte(r) << 24 | byte(g) << 16 | byte(b) << 8 | byte(a);
}

}  // namespace host
