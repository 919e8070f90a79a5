#include "host/scene/Text.h"

#include "host/scene/ComponentProperties.h"
#include "host/scene/Element.h"
#include "host/scene/Scene.h"

namespace host {

namespace {
const FallbackTextMeasurer FALLBACK_MEASURER;
// Rounding in a measurer must not make a text that exactly fills its rectangle count as too big.
constexpr float FIT_TOLERANCE = 0.01f;
}  // namespace

const ITextMeasurer& Text::Measurer() const {
    if (const Scene* scene = GetScene()) return scene->TextMeasurer();
    return FALLBACK_MEASURER;
}

TextMetrics Text::Measure() const {
    const float width = wrap ? GetElement().WorldRect().width : 0.0f;
    return Measurer().Measure(text, fontSize, fontStyle, width, lineSpacing);
}

bool Text::Fits() const {
    const Rect rect = GetElement().WorldRect();
    const TextMetrics metrics = Measure();
    if (metrics.height > rect.height + FIT_TOLERANCE) return false;
    return metrics.width <= rect.width + FIT_TOLERANCE;
}

Vector2 Text::PreferredSize() const {
    const TextMetrics metrics = Measurer().Measure(text, fontSize, fontStyle, 0.0f, lineSpacing);
    return {metrics.width, metrics.height};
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
                        p.Enum<FontStyle>("fontStyle", c.fontStyle,
                                          {{"Normal", FontStyle::Normal},
                                           {"Bold", FontStyle::Bold},
                                           {"Italic", FontStyle::Italic},
                                           {"BoldItalic", FontStyle::BoldItalic}});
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
