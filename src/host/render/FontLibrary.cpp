/*
 * Finds the regular and bold font files once, at construction, then opens fonts on demand and
 * keeps each one by pixel size and style. Get returns plain pointers into fonts_, which owns the
 * fonts, so a pointer is good only while the library lives.
 */
#include "host/render/FontLibrary.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace host {
namespace {

constexpr const char* REGULAR_FILE = "DejaVuSans.ttf";
constexpr const char* BOLD_FILE = "DejaVuSans-Bold.ttf";
constexpr const char* SYSTEM_FONT_DIR = "/usr/share/fonts/truetype/dejavu";

}  // namespace

std::string FindFontFile(const std::string& fileName, const std::string& dir) {
    std::vector<std::filesystem::path> candidates;
    if (!dir.empty()) candidates.emplace_back(std::filesystem::path(dir) / fileName);
#ifdef ORBILAN_RESOURCE_DIR
    candidates.emplace_back(std::filesystem::path(ORBILAN_RESOURCE_DIR) / "fonts" / fileName);
#endif
    candidates.emplace_back(std::filesystem::path(SYSTEM_FONT_DIR) / fileName);
    // With an error_code, is_regular_file answers false for a path it cannot read instead of
    // throwing, so the search moves on to the next candidate.
    std::error_code ec;
    for (const auto& path : candidates) {
        if (std::filesystem::is_regular_file(path, ec)) return path.string();
    }
    return {};
}

FontLibrary::FontLibrary(std::string fontDir) {
    // TTF_Init counts its callers, so several libraries (tests, the window and an offscreen target) may coexist.
    if (TTF_Init() != 0) throw std::runtime_error(std::string("starting SDL_ttf: ") + TTF_GetError());
    regularPath_ = FindFontFile(REGULAR_FILE, fontDir);
    boldPath_ = FindFontFile(BOLD_FILE, fontDir);
    if (boldPath_.empty()) boldPath_ = regularPath_;
    // Opening one font here proves that the regular file is usable, not merely present. The font
    // stays cached for later.
    if (regularPath_.empty() || Get(16, FontStyle::Normal) == nullptr) {
        // The destructor does not run when a constructor throws, so the TTF_Init above is balanced
        // here.
        TTF_Quit();
        throw std::runtime_error(std::string("no usable ") + REGULAR_FILE + " in the resources or " + SYSTEM_FONT_DIR);
    }
}

FontLibrary::~FontLibrary() {
    // Fonts must be closed while SDL_ttf is still running, and members would otherwise be
    // destroyed only after this body.
    fonts_.clear();
    TTF_Quit();
}

TTF_Font* FontLibrary::Get(int pixelSize, FontStyle style) {
    // Clamped before the key is made, so sizes 600 and 512 share one entry.
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_pair(pixelSize, style);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();

    const bool bold = style == FontStyle::Bold || style == FontStyle::BoldItalic;
    FontPtr font(TTF_OpenFont(bold ? boldPath_.c_str() : regularPath_.c_str(), pixelSize));
    // Covers a bold file that exists but does not open; a missing one already points to the
    // regular path.
    if (!font && bold) font.reset(TTF_OpenFont(regularPath_.c_str(), pixelSize));
    if (!font) return nullptr;
    // Only regular and bold files ship with the app, so italic is SDL_ttf's slanted rendering.
    if (style == FontStyle::Italic || style == FontStyle::BoldItalic) TTF_SetFontStyle(font.get(), TTF_STYLE_ITALIC);
    TTF_Font* raw = font.get();
    fonts_.emplace(key, std::move(font));
    return raw;
}

}  // namespace host
