#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class FontStyle { Normal, Bold, Italic, BoldItalic };

struct TextMetrics {
    float width = 0.0f;   // widest line
    float height = 0.0f;  // all lines
    std::vector<std::string> lines;  // the text broken into lines as it would be drawn
    // False when a word (or a part of one between hyphens) was wider than a line and had to be cut.
    bool wordsFit = true;
};

// Measures UTF-8 text at a font size in canvas units. The renderer attaches one that knows its fonts; the
// fallback below serves headless scenes and tests.
class ITextMeasurer {
public:
    virtual ~ITextMeasurer() = default;
    // maxWidth > 0 breaks lines at spaces and after hyphens (a word longer than a line is broken between
    // characters, and wordsFit tells);
    // maxWidth <= 0 breaks only at '\n'. lineSpacing scales the line height.
    virtual TextMetrics Measure(std::string_view utf8, float fontSize, FontStyle style, float maxWidth,
                                float lineSpacing = 1.0f) const = 0;
};

// Every code point 0.5 x size wide, lines 1.2 x size high. Crude, but monotone and deterministic, which is what
// headless layout and tests need.
class FallbackTextMeasurer final : public ITextMeasurer {
public:
    TextMetrics Measure(std::string_view utf8, float fontSize, FontStyle style, float maxWidth,
                        float lineSpacing = 1.0f) const override;
    static float AdvanceOf(char32_t codePoint, float fontSize);
};

// Where the line may break after the word starting at `wordStart`: the next space, or just after a hyphen
// inside the word.
size_t NextLineBreak(std::string_view paragraph, size_t wordStart);

// Greedy line breaking for measurers without fonts: `advance` gives the width of a piece of UTF-8 text.
std::vector<std::string> BreakLines(std::string_view utf8, float maxWidth,
                                    const std::function<float(std::string_view)>& advance,
                                    bool* wordsFit = nullptr);

// UTF-8 helpers used by text input and measuring. Invalid bytes count as one code point each.
size_t Utf8CodePointCount(std::string_view utf8);
// Byte offset of the start of the code point before `byteOffset` (0 at the start).
size_t Utf8PreviousBoundary(std::string_view utf8, size_t byteOffset);
// Byte offset just past the code point that starts at `byteOffset`.
size_t Utf8NextBoundary(std::string_view utf8, size_t byteOffset);
// Decodes the code point at `byteOffset` (U+FFFD for invalid bytes).
char32_t Utf8Decode(std::string_view utf8, size_t byteOffset);

}  // namespace host
