/*
 * Small value types for the painter: a colour and a pixel rectangle with the arithmetic that
 * clipping needs. Rectangles are half-open, so neighbours that share an edge neither overlap nor
 * both contain a point on it.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace host {

// A straight (not premultiplied) 8-bit colour as the painter draws it.
struct Rgba8 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;

    // From 0xRRGGBBAA.
    static constexpr Rgba8 FromHex(uint32_t rgba) {
        // Each cast keeps the low 8 bits: 0x11223344 gives r 0x11, g 0x22, b 0x33 and a 0x44.
        return Rgba8{static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                     static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba)};
    }
    constexpr uint32_t ToHex() const {
        return (uint32_t{r} << 24) | (uint32_t{g} << 16) | (uint32_t{b} << 8) | uint32_t{a};
    }
    constexpr Rgba8 WithAlpha(float factor) const {
        // The factor scales the present alpha rather than replacing it. Adding 0.5 before the cast
        // rounds to nearest: alpha 255 at factor 0.5 is 127.5 and becomes 128.
        float scaled = std::clamp(factor, 0.0f, 1.0f) * static_cast<float>(a);
        return Rgba8{r, g, b, static_cast<uint8_t>(scaled + 0.5f)};
    }
    friend constexpr bool operator==(const Rgba8&, const Rgba8&) = default;
};

// A rectangle in pixels, y growing downwards.
struct PixelRect {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;

    constexpr float Right() const { return x + w; }
    constexpr float Bottom() const { return y + h; }
    // Written as a negation so that a NaN size counts as empty too.
    constexpr bool IsEmpty() const { return !(w > 0 && h > 0); }
    constexpr bool Contains(float px, float py) const { return px >= x && px < Right() && py >= y && py < Bottom(); }
    constexpr bool Intersects(const PixelRect& o) const {
        return !IsEmpty() && !o.IsEmpty() && x < o.Right() && o.x < Right() && y < o.Bottom() && o.y < Bottom();
    }
    constexpr PixelRect Intersect(const PixelRect& o) const {
        float left = std::max(x, o.x);
        float top = std::max(y, o.y);
        float right = std::min(Right(), o.Right());
        float bottom = std::min(Bottom(), o.Bottom());
        // No overlap gives a zero size, never a negative one.
        if (right <= left || bottom <= top) return PixelRect{left, top, 0, 0};
        return PixelRect{left, top, right - left, bottom - top};
    }
    // The smallest whole-pixel rectangle that covers this one.
    PixelRect RoundedOut() const {
        float left = std::floor(x);
        float top = std::floor(y);
        // The size comes from the rounded edges, not from w: x 1.2 with w 2.5 ends at 3.7, so the
        // result starts at 1 and is 3 wide.
        return PixelRect{left, top, std::ceil(Right()) - left, std::ceil(Bottom()) - top};
    }
    friend constexpr bool operator==(const PixelRect&, const PixelRect&) = default;
};

}  // namespace host
