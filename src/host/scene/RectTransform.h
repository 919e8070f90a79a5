#pragma once

#include "host/scene/Geometry.h"

namespace host {

// Placement of an element inside its parent's rectangle, in canvas units. The anchors are fractions of the
// parent's rectangle; anchoredPosition places the pivot relative to the anchor reference point; sizeDelta is
// what the size adds to the anchors' span. offsetMin/offsetMax are the distances of the lower-left and
// upper-right corners from their anchors; they are derived, and setting one keeps the opposite corner in place.
class RectTransform {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{};
    Vector2 sizeDelta{100.0f, 100.0f};

    Vector2 OffsetMin() const { return anchoredPosition - sizeDelta * pivot; }
    Vector2 OffsetMax() const { return anchoredPosition + sizeDelta * (Vector2{1, 1} - pivot); }
    void SetOffsetMin(Vector2 value);
    void SetOffsetMax(Vector2 value);

    // Anchors at 0 and 1 with zero offsets: the element covers its parent.
    void Stretch();

    // This element's rectangle when its parent's rectangle is `parent`.
    Rect RectIn(const Rect& parent) const;
    // The size for the given parent size (the local rectangle's size).
    Vector2 SizeIn(Vector2 parentSize) const;
    // Sets sizeDelta so that the size along one axis (0 = x, 1 = y) becomes `size`, whatever the anchors.
    void SetSizeWithCurrentAnchors(int axis, float size, Vector2 parentSize);

    friend bool operator==(const RectTransform&, const RectTransform&) = default;
};

}  // namespace host
