#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <SDL.h>

#include "host/render/PaintTypes.h"

namespace host {

class Painter;
struct ShapeMesh;

// One frame's drawing, recorded before anything reaches SDL, so that a frame which would draw exactly what the
// last one drew can be skipped whole. Keeps the painter's clip stack while recording, so whatever lies outside
// every clip is left out as the painter would leave it. Main thread only.
class DisplayList {
public:
    // Starts a frame over an output of the given size, cleared to the colour.
    void Begin(Rgba8 clear, PixelRect output);

    void FillRect(const PixelRect& rect, Rgba8 color);
    void FillRoundedRect(const PixelRect& rect, float radius, Rgba8 color);
    // `content` names what the texture shows (a text and its look, a picture), so that a texture freed and another
    // made at the same address can't pass for the old one; `keepAlive` holds its source while the list lives.
    void DrawTexture(SDL_Texture* texture, uint64_t content, std::shared_ptr<const void> keepAlive,
                     const PixelRect& dst, Rgba8 tint, const SDL_Rect* src = nullptr);
    // Triangles; `content` names what they draw, as for textures, so that frames compare without the vertices.
    void FillMesh(std::shared_ptr<const ShapeMesh> mesh, uint64_t content);
    void PushClip(const PixelRect& rect);
    void PopClip();

    const PixelRect& Clip() const { return clips_.back(); }
    bool IsVisible(const PixelRect& rect) const { return rect.Intersects(clips_.back()); }

    // Draws the frame: clears, then every operation in order.
    void Replay(Painter& painter) const;
    size_t Size() const { return ops_.size(); }

    // Same output, same operations: the frames look alike.
    bool SameDrawingAs(const DisplayList& other) const;

private:
    enum class Kind : uint8_t { Fill, RoundedFill, Texture, Mesh, PushClip, PopClip };
    struct Op {
        Kind kind = Kind::Fill;
        bool hasSrc = false;
        Rgba8 color;
        float radius = 0.0f;
        PixelRect rect;
        SDL_Rect src{};
        SDL_Texture* texture = nullptr;
        uint64_t content = 0;
        std::shared_ptr<const void> keepAlive;  // not part of what is drawn
        bool SameAs(const Op& o) const;
    };

    Rgba8 clear_;
    PixelRect output_;
    std::vector<Op> ops_;
    std::vector<PixelRect> clips_{PixelRect{}};
};

}  // namespace host
