#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "host/render/SdlHandles.h"
#include "host/scene/TextMeasurer.h"

namespace host {

// The app's typeface (DejaVu Sans, shipped in resources/fonts) opened at the pixel sizes asked for.
// Each size and style is its own TTF_Font so switching styles never flushes SDL_ttf's glyph cache.
// SDL_ttf is not thread safe: main thread only.
class FontLibrary {
public:
    // fontDir overrides where the TTF files are looked for first; then the resources, then the system's copy.
    // Throws std::runtime_error when SDL_ttf cannot start or no regular font file can be opened.
    explicit FontLibrary(std::string fontDir = {});
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The font at a pixel size (clamped to 1..512). Never null: a missing bold file falls back to regular.
    TTF_Font* Get(int pixelSize, FontStyle style);
    const std::string& RegularPath() const { return regularPath_; }
    const std::string& BoldPath() const { return boldPath_; }

private:
    std::string regularPath_;
    std::string boldPath_;
    std::map<std::pair<int, FontStyle>, FontPtr> fonts_;
};

// The first existing file among dir (when given), the resources' fonts folder and the system's DejaVu folder.
std::string FindFontFile(const std::string& fileName, const std::string& dir = {});

}  // namespace host
