/*
 * Keeps rasterised texts as textures, found by text and look and ordered by last use. Get returns
 * a stored texture or lays out, draws and stores a new one, then drops the oldest entries while
 * the count or byte budget is exceeded. Entries used in the current frame are spared, so the
 * budgets may be overrun until the next BeginFrame trims them.
 */
#include "host/render/TextCache.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace host {

size_t TextCache::KeyHash::Hash(std::string_view text, const TextLook& look) {
    size_t h = std::hash<std::string_view>{}(text);
    auto mix = [&h](uint64_t v) { h ^= std::hash<uint64_t>{}(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(static_cast<uint64_t>(look.pixelSize));
    mix(static_cast<uint64_t>(look.style));
    mix(look.color.ToHex());
    mix(static_cast<uint64_t>(static_cast<uint32_t>(look.wrapWidth)));
    mix(static_cast<uint64_t>(look.align));
    // Spacing is hashed in thousandths, so 1.25 mixes in as 1250.
    mix(static_cast<uint64_t>(std::lround(look.lineSpacing * 1000.0f)));
    return h;
}

TextCache::TextCache(SDL_Renderer* renderer, FontLibrary& fonts, size_t maxEntries, size_t maxBytes)
    : renderer_(renderer), fonts_(fonts), maxEntries_(std::max<size_t>(1, maxEntries)), maxBytes_(maxBytes) {}

TextTexture TextCache::Get(std::string_view text, const TextLook& look) {
    if (text.empty()) return {};
    if (auto it = entries_.find(KeyView{text, look}); it != entries_.end()) {
        // Splicing moves the node without invalidating the iterator held in the map.
        lru_.splice(lru_.begin(), lru_, it->second);
        it->second->usedInFrame = frame_;
        return it->second->info;
    }
    Entry entry;
    entry.usedInFrame = frame_;
    entry.key = Key{std::string(text), look};
    entry.texture = Rasterise(text, look, entry.info);
    // A failure is not stored, so the next Get for this text tries again.
    if (!entry.texture) return {};
    entry.info.texture = entry.texture.get();
    // Four bytes per pixel: a 200 by 30 text counts as 24000.
    entry.bytes = static_cast<size_t>(entry.info.width) * static_cast<size_t>(entry.info.height) * 4;
    bytes_ += entry.bytes;
    lru_.push_front(std::move(entry));
    // The key is read from the list because `entry` has been moved from.
    entries_.emplace(lru_.front().key, lru_.begin());
    EvictBeyondLimits();
    // The new entry is never the one evicted: it is the most recent and at least one entry is always kept.
    return lru_.front().info;
}

void TextCache::BeginFrame() {
    // Advancing first lifts the protection from the previous frame's entries, so the trim below
    // can reach them.
    ++frame_;
    EvictBeyondLimits();
}

void TextCache::Clear() {
    entries_.clear();
    lru_.clear();
    bytes_ = 0;
}

void TextCache::EvictBeyondLimits() {
    // One entry stays even when it alone exceeds the byte budget.
    while (lru_.size() > 1 && (lru_.size() > maxEntries_ || bytes_ > maxBytes_)) {
        Entry& last = lru_.back();
        // Most recent first: once the oldest was used in this frame, so was every other.
        if (frame_ != 0 && last.usedInFrame == frame_) break;
        bytes_ -= last.bytes;
        // The map entry goes first, as `last` and its key die with the list node.
        entries_.erase(last.key);
        lru_.pop_back();
    }
}

TexturePtr TextCache::Rasterise(std::string_view text, const TextLook& look, TextTexture& info) {
    TTF_Font* font = fonts_.Get(look.pixelSize, look.style);
    if (!font) return nullptr;
    TextBlock block = LayoutText(font, text, look.wrapWidth, look.lineSpacing);
    if (block.width <= 0 || block.height <= 0) return nullptr;
    ++rasterisations_;

    SurfacePtr canvas(SDL_CreateRGBSurfaceWithFormat(0, block.width, block.height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!canvas) return nullptr;
    SDL_FillRect(canvas.get(), nullptr, 0);
    const SDL_Color color{look.color.r, look.color.g, look.color.b, look.color.a};
    for (size_t i = 0; i < block.lines.size(); ++i) {
        const TextLine& line = block.lines[i];
        // An empty line draws nothing but keeps its row, since y comes from the line's index.
        if (line.text.empty()) continue;
        SurfacePtr rendered(TTF_RenderUTF8_Blended(font, line.text.c_str(), color));
        if (!rendered) continue;
        int x = 0;
        // A 120-pixel line in a 200-pixel block starts at 40 when centred and at 80 when
        // right-aligned.
        if (look.align == TextAlign::Center) x = (block.width - line.width) / 2;
        if (look.align == TextAlign::Right) x = block.width - line.width;
        SDL_Rect at{x, static_cast<int>(i) * block.lineSkip, rendered->w, rendered->h};
        // Copy coverage as it is; lines do not overlap, and blending onto transparency would darken the edges.
        SDL_SetSurfaceBlendMode(rendered.get(), SDL_BLENDMODE_NONE);
        SDL_BlitSurface(rendered.get(), nullptr, canvas.get(), &at);
    }
    TexturePtr texture(SDL_CreateTextureFromSurface(renderer_, canvas.get()));
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    // Filled only once the texture exists; the measurements let callers cut the text at whole
    // lines.
    info.width = block.width;
    info.height = block.height;
    info.lineCount = static_cast<int>(block.lines.size());
    info.lineSkip = block.lineSkip;
    info.lineHeight = TTF_FontHeight(font);
    return texture;
}

}  // namespace host
