#pragma once

#include <string>

#include "host/scene/Graphic.h"
#include "host/scene/TextMeasurer.h"

namespace host {

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

// UTF-8 text drawn inside the element's rectangle.
class Text : public Graphic {
public:
    std::string text;
    float fontSize = 24.0f;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    // Break lines at the rectangle's width; without it a line runs past the right edge.
    bool wrap = true;
    // Lines below the rectangle are drawn (true) or cut off (false).
    bool verticalOverflow = false;
    float lineSpacing = 1.0f;

    Text() { raycastTarget = false; }
    void SetText(std::string value) { text = std::move(value); }
    const std::string& GetText() const { return text; }

    // The text laid out for the element's current rectangle with the scene's measurer (the fallback one
    // outside a scene).
    TextMetrics Measure() const;
    // Whether the laid-out text fits the rectangle (height, and width when not wrapping).
    bool Fits() const;
    // Width and height the text wants without wrapping, for sizing elements to their text.
    Vector2 PreferredSize() const;

private:
    const ITextMeasurer& Measurer() const;
};

}  // namespace host
