/*
 * Converts between the anchor-based description of an element and actual sizes and rectangles.
 * SizeIn is the base of RectIn, while the setters work backwards from a wanted edge or size to the
 * stored fields.
 */
#include "host/scene/RectTransform.h"

namespace host {

void RectTransform::SetOffsetMin(Vector2 value) {
    const Vector2 offset = value - OffsetMin();
    sizeDelta = sizeDelta - offset;
    // Moving the pivot by its share of the change holds the upper-right corner still: with a
    // centred pivot, raising the offset by 10 shrinks the size by 10 and shifts the position by 5.
    anchoredPosition = anchoredPosition + offset * (Vector2{1, 1} - pivot);
}

void RectTransform::SetOffsetMax(Vector2 value) {
    const Vector2 offset = value - OffsetMax();
    sizeDelta = sizeDelta + offset;
    anchoredPosition = anchoredPosition + offset * pivot;
}

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {};
    sizeDelta = {};
}

Vector2 RectTransform::SizeIn(Vector2 parentSize) const {
    return (anchorMax - anchorMin) * parentSize + sizeDelta;
}

Rect RectTransform::RectIn(const Rect& parent) const {
    const Vector2 size = SizeIn(parent.Size());
    const Vector2 anchorLow = parent.Min() + anchorMin * parent.Size();
    const Vector2 anchorHigh = parent.Min() + anchorMax * parent.Size();
    // The pivot's reference point sits between the anchors at the pivot's fraction.
    const Vector2 reference = anchorLow + (anchorHigh - anchorLow) * pivot;
    const Vector2 low = reference + anchoredPosition - size * pivot;
    return {low.x, low.y, size.x, size.y};
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size, Vector2 parentSize) {
    if (axis == 0) {
        // Inverts SizeIn: anchors 0 to 1 in a 600 wide parent need -100 for a width of 500.
        sizeDelta.x = size - (anchorMax.x - anchorMin.x) * parentSize.x;
    } else {
        sizeDelta.y = size - (anchorMax.y - anchorMin.y) * parentSize.y;
    }
}

}  // namespace host
