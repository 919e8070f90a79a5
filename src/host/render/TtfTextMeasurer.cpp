/*
 * Converts a canvas-unit request to whole pixels, has LayoutText break and measure the text at
 * that size, and divides the result by the same scale. When no font is available, the default
 * metrics come back.
 */
#include "host/render/TtfTextMeasurer.h"

#include <algorithm>
#include <cmath>

#include "host/render/TextLayout.h"

namespace host {

TtfTextMeasurer::TtfTextMeasurer(FontLibrary& fonts, float pixelsPerUnit) : fonts_(fonts), pixelsPerUnit_(1.0f) {
    SetPixelsPerUnit(pixelsPerUnit);
}

void TtfTextMeasurer::SetPixelsPerUnit(float pixelsPerUnit) {
    // Zero, negative and NaN all become 1, so the divisions in Measure have a positive divisor.
    pixelsPerUnit_ = pixelsPerUnit > 0.0f ? pixelsPerUnit : 1.0f;
}

int TtfTextMeasurer::PixelSize(float fontSize) const {
    return std::max(1, static_cast<int>(std::lround(fontSize * pixelsPerUnit_)));
}

int TtfTextMeasurer::PixelWrapWidth(float maxWidth) const {
    // LayoutText reads 0 as no wrapping, so a tiny positive width is raised to 1 instead. The
    // small addition keeps a product such as 149.9999 at 150, not 149.
    if (maxWidth <= 0.0f) return 0;
    // Rounded down: a line measured to fit must never be wider than the rectangle it is drawn in.
    return std::max(1, static_cast<int>(std::floor(maxWidth * pixelsPerUnit_ + 1e-3f)));
}

TextMetrics TtfTextMeasurer::Measure(std::string_view utf8, float fontSize, FontStyle style, float maxWidth,
                                     float lineSpacing) const {
    TextMetrics metrics;
    TTF_Font* font = fonts_.Get(PixelSize(fontSize), style);
    if (!font) return metrics;
    TextBlock block = LayoutText(font, utf8, PixelWrapWidth(maxWidth), lineSpacing);
    metrics.width = static_cast<float>(block.width) / pixelsPerUnit_;
    metrics.height = static_cast<float>(block.height) / pixelsPerUnit_;
    metrics.wordsFit = block.wordsFit;
    metrics.lines.reserve(block.lines.size());
    for (auto& line : block.lines) metrics.lines.push_back(std::move(line.text));
    return metrics;
}

}  // namespace host
