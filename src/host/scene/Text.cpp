/*
 * Works out how a text sits in its element's rectangle: the wrap width, the font size at which its
 * words fit, the measured size and the shortened form with an ellipsis. Measuring goes through the
 * scene's measurer, and wrapping and shortening exclude each other. Fitting and cutting measure
 * repeatedly, so each keeps its last result under a key of its inputs. The file also registers the
 * component's template properties.
 */
#include "host/scene/Text.h"

#include <algorithm>
#include <vector>

#include "host/scene/ComponentProperties.h"
#include "host/scene/Element.h"
#include "host/scene/Scene.h"

namespace host {

namespace {
// One shared object, so its address stays the same and can serve in a FitKey.
const FallbackTextMeasurer FALLBACK_MEASURER;
// Rounding in a measurer must not make a text that exactly fills its rectangle count as too big.
constexpr float FIT_TOLERANCE = 0.01f;
}  // namespace

const ITextMeasurer& Text::Measurer() const {
    if (const Scene* scene = GetScene()) return scene->TextMeasurer();
    return FALLBACK_MEASURER;
}

// Also 0 when the padding uses up the whole rectangle; measurers take 0 as a request to break only
// at newlines.
float Text::WrapWidth() const {
    return wrap ? std::max(0.0f, GetElement().WorldRect().width - 2.0f * padding) : 0.0f;
}

float Text::FittedFontSize() const {
    const float width = WrapWidth();
    if (width <= 0.0f || text.empty()) return fontSize;
    const ITextMeasurer& measurer = Measurer();
    // Filled by position: the order must match FitKey's fields, since two swapped floats would
    // still compile. The measurer's address is included so that another scene's measurer forces a
    // new fit.
    FitKey key{text, fontSize, minFontSize, width, lineSpacing, fontStyle, &measurer};
    if (fitKey_ == key) return fitted_;
    // A minFontSize above fontSize is capped here, so the text is never enlarged.
    const float floor = std::min(fontSize, minFontSize > 0.0f ? minFontSize : fontSize * MIN_FONT_SCALE);
    // Half a unit at a time: a pixel or so at the canvas scales the app draws at.
    float size = fontSize;
    // The next size is checked against the floor before stepping. With fontSize 24 and no minimum
    // the floor is 16.8, so the smallest size tried is 17, as 16.5 would fall below it. At that
    // size a word may still be too wide, and the measurer then cuts it.
    while (size - 0.5f >= floor && !measurer.Measure(text, size, fontStyle, width, lineSpacing).wordsFit) {
        size -= 0.5f;
    }
    fitKey_ = std::move(key);
    fitted_ = size;
    return size;
}

TextMetrics Text::Measure() const {
    return Measurer().Measure(text, FittedFontSize(), fontStyle, WrapWidth(), lineSpacing);
}

bool Text::Fits() const {
    const Rect rect = GetElement().WorldRect();
    const TextMetrics metrics = Measure();
    if (metrics.height > rect.height + FIT_TOLERANCE) return false;
    return metrics.width <= std::max(0.0f, rect.width - 2.0f * padding) + FIT_TOLERANCE;
}

// Uses the full fontSize and no wrap width, so the answer doesn't depend on the rectangle that may
// be sized from it.
Vector2 Text::PreferredSize() const {
    const TextMetrics metrics = Measurer().Measure(text, fontSize, fontStyle, 0.0f, lineSpacing);
    return {metrics.width + 2.0f * padding, metrics.height};
}

std::string Text::ShownText() const {
    if (!ellipsis || wrap || text.empty()) return text;
    const float width = std::max(0.0f, GetElement().WorldRect().width - 2.0f * padding);
    const ITextMeasurer& measurer = Measurer();
    // Without wrapping FittedFontSize returns fontSize, so the cut is measured at the size the
    // text is drawn at.
    FitKey key{text, fontSize, minFontSize, width, lineSpacing, fontStyle, &measurer};
    if (cutKey_ == key) return cut_;
    auto fits = [&](const std::string& s) {
        return measurer.Measure(s, fontSize, fontStyle, 0.0f, lineSpacing).width <= width + FIT_TOLERANCE;
    };
    std::string shown = text;
    if (!fits(text)) {
        // Cut only between UTF-8 characters, never inside one.
        std::vector<size_t> ends;
        // Collects the byte offset after each character, with the end of the text as the last
        // entry, so ends[n - 1] is the length of the first n characters.
        for (size_t i = 1; i <= text.size(); ++i) {
            if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ends.push_back(i);
        }
        const std::string mark = "\u2026";
        // Counts characters, not bytes. With 8 letters of 12 units each and a width of 50, 4
        // letters plus the mark take 60 and fail, 2 take 36 and fit, 3 take 48 and fit, so 3
        // remain.
        size_t low = 0, high = ends.size();  // the longest prefix that fits lies in [low, high)
        while (low + 1 < high) {
            const size_t mid = (low + high) / 2;
            if (fits(text.substr(0, ends[mid - 1]) + mark)) low = mid; else high = mid;
        }
        // When not even one character fits beside the mark, low stays 0 and the mark is shown
        // alone.
        std::string prefix = low == 0 ? std::string() : text.substr(0, ends[low - 1]);
        while (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
        shown = prefix + mark;
    }
    cutKey_ = std::move(key);
    cut_ = shown;
    return shown;
}

void DescribeText(std::vector<BuiltinComponentType>& list) {
    list.push_back({"Text", [](Element& e, PropertyReader& p) {
                        auto& c = e.AddComponent<Text>();
                        DescribeGraphicProperties(p, c);
                        p.Value("text", c.text);
                        p.Value("fontSize", c.fontSize);
                        p.Value("wrap", c.wrap);
                        p.Value("verticalOverflow", c.verticalOverflow);
                        p.Value("lineSpacing", c.lineSpacing);
                        p.Value("padding", c.padding);
                        p.Value("minFontSize", c.minFontSize);
                        p.Value("ellipsis", c.ellipsis);
                        p.Enum<FontStyle>("fontStyle", c.fontStyle,
                                          {{"Normal", FontStyle::Normal},
                                           {"Bold", FontStyle::Bold},
                                           {"Italic", FontStyle::Italic},
                                           {"BoldItalic", FontStyle::BoldItalic}});
                        // The strings are the spellings templates use; a new anchor needs an entry
                        // here before a template can name it.
                        p.Enum<TextAnchor>("alignment", c.alignment,
                                           {{"UpperLeft", TextAnchor::UpperLeft},
                                            {"UpperCenter", TextAnchor::UpperCenter},
                                            {"UpperRight", TextAnchor::UpperRight},
                                            {"MiddleLeft", TextAnchor::MiddleLeft},
                                            {"MiddleCenter", TextAnchor::MiddleCenter},
                                            {"MiddleRight", TextAnchor::MiddleRight},
                                            {"LowerLeft", TextAnchor::LowerLeft},
                                            {"LowerCenter", TextAnchor::LowerCenter},
                                            {"LowerRight", TextAnchor::LowerRight}});
                    }});
}

}  // namespace host
