#pragma once

#include <optional>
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
    // Kept clear at the left and right inside the rectangle (a label on a rounded button or badge).
    float padding = 0.0f;
    // A word wider than the text's width shrinks the whole text, down to this size (0: MIN_FONT_SCALE of
    // fontSize); only below it is the word cut between letters.
    float minFontSize = 0.0f;
    static constexpr float MIN_FONT_SCALE = 0.7f;
    // Without wrapping: a line wider than the rectangle is cut at the last letter that fits and ends in "…",
    // instead of running on into what lies to its right (a name in a narrow tile).
    bool ellipsis = false;

    Text() { raycastTarget = false; }
    void SetText(std::string value) { text = std::move(value); }
    const std::string& GetText() const { return text; }

    // The text laid out for the element's current rectangle, inside its padding and at FittedFontSize(), with
    // the scene's measurer (the fallback one outside a scene).
    TextMetrics Measure() const;
    // The size the text is drawn at: fontSize, or smaller down to the floor until every word fits its width.
    float FittedFontSize() const;
    // Width lines may take: the rectangle's less the padding (0 without wrapping).
    float WrapWidth() const;
    // Whether the laid-out text fits the rectangle (height, and width when not wrapping).
    bool Fits() const;
    // Width and height the text wants without wrapping, for sizing elements to their text.
    Vector2 PreferredSize() const;
    // What is drawn: the text, or with `ellipsis` its cut form when it is wider than the rectangle.
    std::string ShownText() const;

private:
    const ITextMeasurer& Measurer() const;

    // The last fit, kept until something it depends on changes: a frame draws every text again.
    struct FitKey {
        std::string text;
        float fontSize, minFontSize, width, lineSpacing;
        FontStyle style;
        const ITextMeasurer* measurer;
        bool operator==(const FitKey&) const = default;
    };
    mutable std::optional<FitKey> fitKey_;
    mutable float fitted_ = 0.0f;
    // The last cut, for the same reason.
    mutable std::optional<FitKey> cutKey_;
    mutable std::string cut_;
};

}  // namespace host
