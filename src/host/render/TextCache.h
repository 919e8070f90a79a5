#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/render/FontLibrary.h"
#include "host/render/PaintTypes.h"
#include "host/render/SdlHandles.h"
#include "host/render/TextLayout.h"

namespace host {

// What decides how a text looks once rasterised, in pixels.
struct TextLook {
    int pixelSize = 16;
    FontStyle style = FontStyle::Normal;
    Rgba8 color;
    int wrapWidth = 0;  // 0: one line per paragraph
    TextAlign align = TextAlign::Left;
    float lineSpacing = 1.0f;
    friend bool operator==(const TextLook&, const TextLook&) = default;
};

// A rasterised text: lines already aligned inside a texture as wide as the widest line.
struct TextTexture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    int lineCount = 0;
    int lineSkip = 0;    // from one line's top to the next
    int lineHeight = 0;  // of one line alone
    // Height of the first `lines` lines, for drawing only what fits.
    int HeightOfLines(int lines) const { return lines <= 0 ? 0 : (lines - 1) * lineSkip + lineHeight; }
};

// Rasterised texts kept as textures, least recently used dropped first, so a frame whose texts did not change
// rasterises nothing. The textures belong to the renderer given here. Main thread only.
class TextCache {
public:
    static constexpr size_t DEFAULT_MAX_ENTRIES = 1024;
    static constexpr size_t DEFAULT_MAX_BYTES = 64u << 20;

    TextCache(SDL_Renderer* renderer, FontLibrary& fonts, size_t maxEntries = DEFAULT_MAX_ENTRIES,
              size_t maxBytes = DEFAULT_MAX_BYTES);

    // The texture of a text, rasterised on the first use. Null texture for an empty text or when SDL fails.
    TextTexture Get(std::string_view text, const TextLook& look);
    // A new frame: textures got since the last call may go again. Until the next call, nothing got in this frame
    // is dropped, even beyond the limits, since the frame's recorded drawing still refers to it. Without any
    // call, only the limits count.
    void BeginFrame();
    // Names a text and its look, for telling drawings apart.
    static uint64_t ContentOf(std::string_view text, const TextLook& look) { return KeyHash::Hash(text, look); }

    uint64_t Rasterisations() const { return rasterisations_; }
    size_t Size() const { return entries_.size(); }
    size_t Bytes() const { return bytes_; }
    void Clear();

private:
    struct Key {
        std::string text;
        TextLook look;
    };
    struct KeyView {
        std::string_view text;
        const TextLook& look;
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(const Key& k) const { return Hash(k.text, k.look); }
        size_t operator()(const KeyView& k) const { return Hash(k.text, k.look); }
        static size_t Hash(std::string_view text, const TextLook& look);
    };
    struct KeyEqual {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return a.text == b.text && a.look == b.look;
        }
    };
    struct Entry {
        Key key;
        TexturePtr texture;
        TextTexture info;
        size_t bytes = 0;
        uint64_t usedInFrame = 0;
    };
    using Lru = std::list<Entry>;

    TexturePtr Rasterise(std::string_view text, const TextLook& look, TextTexture& info);
    void EvictBeyondLimits();

    SDL_Renderer* renderer_;
    FontLibrary& fonts_;
    size_t maxEntries_;
    size_t maxBytes_;
    Lru lru_;  // most recently used first
    std::unordered_map<Key, Lru::iterator, KeyHash, KeyEqual> entries_;
    size_t bytes_ = 0;
    uint64_t rasterisations_ = 0;
    uint64_t frame_ = 0;  // 0 until the first BeginFrame: nothing is held back
};

}  // namespace host
