#pragma once

#include "host/render/FontLibrary.h"
#include "host/scene/TextMeasurer.h"

namespace host {

// Measures with the same fonts, pixel sizes and line breaking that drawing uses, so a text the layout says fits
// is drawn the way it was measured. Canvas units in and out; pixelsPerUnit turns them into the pixel sizes the
// fonts are opened at. Main thread only (SDL_ttf).
class TtfTextMeasurer final : public ITextMeasurer {
public:
    TtfTextMeasurer(FontLibrary& fonts, float pixelsPerUnit);

    void SetPixelsPerUnit(float pixelsPerUnit);
    float PixelsPerUnit() const { return pixelsPerUnit_; }

    TextMetrics Measure(std::string_view utf8, float fontSize, FontStyle style, float maxWidth,
                        float lineSpacing = 1.0f) const override;

    // The pixel size and wrap width drawing uses for a text measured in canvas units.
    int PixelSize(float fontSize) const;
    int PixelWrapWidth(float maxWidth) const;

private:
    FontLibrary& fonts_;
    float pixelsPerUnit_;
};

}  // namespace host
