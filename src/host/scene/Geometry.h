#pragma once

#include <cstdint>
#include <string_view>

namespace host {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
    // Component-wise product, as the rectangle math needs it.
    friend constexpr Vector2 operator*(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    friend constexpr bool operator==(Vector2, Vector2) = default;
};

// A rectangle in canvas units with the origin at the canvas's bottom left and y growing upwards, as the
// anchors and offsets are defined. ToTopDown() gives the same rectangle for a painter whose y grows downwards.
struct Rect {
    float x = 0.0f;  // left
    float y = 0.0f;  // bottom
    float width = 0.0f;
    float height = 0.0f;

    constexpr float Left() const { return x; }
    constexpr float Right() const { return x + width; }
    constexpr float Bottom() const { return y; }
    constexpr float Top() const { return y + height; }
    constexpr Vector2 Min() const { return {x, y}; }
    constexpr Vector2 Max() const { return {x + width, y + height}; }
    constexpr Vector2 Size() const { return {width, height}; }
    constexpr Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    constexpr bool Overlaps(const Rect& o) const {
        return o.x < Right() && x < o.Right() && o.y < Top() && y < o.Top();
    }
    // The part of both rectangles; empty (zero size) when they don't overlap.
    Rect Intersect(const Rect& o) const;
    // The same rectangle measured from the top of a canvas of the given height, y downwards (x, y = top left).
    constexpr Rect ToTopDown(float canvasHeight) const { return {x, canvasHeight - (y + height), width, height}; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// Colour with components from 0 to 1.
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    // "#RRGGBB" or "#RRGGBBAA"; returns false and leaves `out` alone for anything else.
    static bool FromHex(std::string_view text, Color& out);
    // Packed 0xRRGGBBAA, for painters.
    uint32_t ToRgba8() const;
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace host
