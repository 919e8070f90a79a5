#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <SDL.h>

#include "host/render/PaintTypes.h"
#include "host/render/SdlHandles.h"

namespace host {

struct ShapeMesh;

// Draws shapes and textures with SDL's renderer, inside a stack of nested clipping rectangles. Whatever lies
// wholly outside the current clip is skipped before SDL sees it, so off-screen content costs a comparison.
// Main thread only.
class Painter {
public:
    struct Stats {
        uint64_t drawn = 0;   // shapes and textures handed to SDL
        uint64_t culled = 0;  // skipped because they lay outside the clip
    };

    static constexpr int MAX_CORNER_RADIUS = 256;

    explicit Painter(SDL_Renderer* renderer);

    SDL_Renderer* Renderer() const { return renderer_; }

    // Starts a frame: clears to the colour, drops any clip left over, and zeroes the statistics.
    void BeginFrame(Rgba8 clear);

    void FillRect(const PixelRect& rect, Rgba8 color);
    // Snapped to whole pixels, with round corners of the radius (clamped to half the shorter side) whose edge
    // pixels carry their coverage, so corners look smooth and straight edges stay sharp on every renderer.
    void FillRoundedRect(const PixelRect& rect, float radius, Rgba8 color);
    // Draws the part src (in texture pixels; empty = all of it) of the texture stretched over dst.
    void DrawTexture(SDL_Texture* texture, const PixelRect& dst, Rgba8 tint = {255, 255, 255, 255},
                     const SDL_Rect* src = nullptr);

    // Triangles with colours per vertex, blended.
    void FillMesh(const ShapeMesh& mesh);

    // Narrows drawing to the rectangle within the current clip, until the matching PopClip.
    void PushClip(const PixelRect& rect);
    void PopClip();
    const PixelRect& Clip() const { return clips_.back(); }
    bool IsVisible(const PixelRect& rect) const { return rect.Intersects(clips_.back()); }

    const Stats& GetStats() const { return stats_; }

private:
    bool Cull(const PixelRect& rect);
    void SetFillColor(Rgba8 color);
    void ApplyClip();

    SDL_Texture* DiscTexture(int radius);

    SDL_Renderer* renderer_;
    std::vector<PixelRect> clips_;
    // White discs with exact edge coverage in alpha, by radius in pixels; corners are their quadrants.
    std::map<int, TexturePtr> discs_;
    Stats stats_;
};

}  // namespace host
