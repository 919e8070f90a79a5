/*
 * Turns rectangles, rounded rectangles, meshes and textures into SDL draw calls. Each kind of
 * shape is tested against the top of clips_ through Cull, which also keeps the statistics, before
 * it is drawn. The stack starts with one entry for the whole output, BeginFrame rebuilds it, and
 * every pushed entry is cut to the one below it. Rounded corners are quadrants of white disc
 * textures, kept per radius in discs_ and tinted when drawn.
 */
#include "host/render/Painter.h"

#include "host/render/ShapeMesh.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

PixelRect OutputRect(SDL_Renderer* renderer) {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    return PixelRect{0, 0, static_cast<float>(w), static_cast<float>(h)};
}

}  // namespace

Painter::Painter(SDL_Renderer* renderer) : renderer_(renderer) {
    clips_.push_back(OutputRect(renderer_));
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void Painter::BeginFrame(Rgba8 clear) {
    // Asking for the output size again picks up a resize; with the old size, Cull would drop
    // shapes in the newly gained area.
    clips_.assign(1, OutputRect(renderer_));
    SDL_RenderSetClipRect(renderer_, nullptr);
    stats_ = Stats{};
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderClear(renderer_);
}

// True means skip the shape. It also counts, so callers ask once per shape and last in their
// condition: a fully transparent shape then appears in neither count.
bool Painter::Cull(const PixelRect& rect) {
    if (IsVisible(rect)) {
        ++stats_.drawn;
        return false;
    }
    ++stats_.culled;
    return true;
}

void Painter::FillRect(const PixelRect& rect, Rgba8 color) {
    if (color.a == 0 || Cull(rect)) return;
    SetFillColor(color);
    SDL_FRect r{rect.x, rect.y, rect.w, rect.h};
    SDL_RenderFillRectF(renderer_, &r);
}

void Painter::FillMesh(const ShapeMesh& mesh) {
    // Culling goes by mesh.bounds alone, so bounds smaller than the triangles would make visible
    // parts vanish near the clip's edge.
    if (mesh.Empty() || Cull(mesh.bounds)) return;
    SDL_RenderGeometry(renderer_, nullptr, mesh.vertices.data(), static_cast<int>(mesh.vertices.size()),
                       mesh.indices.data(), static_cast<int>(mesh.indices.size()));
}

void Painter::FillRoundedRect(const PixelRect& rect, float radius, Rgba8 color) {
    // The edges are rounded, not the size, so rectangles that share an edge still meet. With x
    // 10.4 and width 20.3, left is 10, the right edge 30.7 becomes 31, and width is 21.
    const int left = static_cast<int>(std::lround(rect.x));
    const int top = static_cast<int>(std::lround(rect.y));
    const int width = static_cast<int>(std::lround(rect.Right())) - left;
    const int height = static_cast<int>(std::lround(rect.Bottom())) - top;
    // Halves round down: a width of 21 allows a radius of 10 and leaves a middle strip 1 pixel
    // wide. The cap keeps a disc texture at 512 pixels a side or less.
    const int r = std::min({static_cast<int>(std::lround(radius)), width / 2, height / 2, MAX_CORNER_RADIUS});
    SDL_Texture* disc = r >= 1 ? DiscTexture(r) : nullptr;
    // A radius that rounds to 0, or a disc that could not be made, gives square corners. FillRect
    // does its own culling, so the shape is still counted once.
    if (!disc) {
        FillRect(rect, color);
        return;
    }
    if (color.a == 0 || Cull(rect)) return;

    // Four quadrants of the disc for the corners and three rectangles between them; nothing overlaps, so
    // translucent colours stay even.
    SDL_SetTextureColorMod(disc, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(disc, color.a);
    const int right = left + width;
    const int bottom = top + height;
    const SDL_Rect corners[4][2] = {
        {{0, 0, r, r}, {left, top, r, r}},
        {{r, 0, r, r}, {right - r, top, r, r}},
        {{0, r, r, r}, {left, bottom - r, r, r}},
        {{r, r, r, r}, {right - r, bottom - r, r, r}},
    };
    // Source and destination are both r by r, so the coverage is copied pixel for pixel, without
    // scaling.
    for (const auto& [src, dst] : corners) SDL_RenderCopy(renderer_, disc, &src, &dst);
    SetFillColor(color);
    // For 100 x 40 with r 10: a middle strip of 80 x 40 over the full height, and two side strips
    // of 10 x 20 between the corners.
    const SDL_Rect fills[3] = {
        {left + r, top, width - 2 * r, height},
        {left, top + r, r, height - 2 * r},
        {right - r, top + r, r, height - 2 * r},
    };
    for (const SDL_Rect& fill : fills) {
        // In a pill of height 40 with r 20 the side strips have no height left.
        if (fill.w > 0 && fill.h > 0) SDL_RenderFillRect(renderer_, &fill);
    }
}

SDL_Texture* Painter::DiscTexture(int radius) {
    if (auto it = discs_.find(radius); it != discs_.end()) return it->second.get();
    const int side = radius * 2;
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32));
    // Failures are not stored, so the next call for this radius tries again.
    if (!surface) return nullptr;
    // Coverage from 4 x 4 samples per pixel.
    constexpr int SAMPLES = 4;
    const float rr = static_cast<float>(radius) * static_cast<float>(radius);
    auto* pixels = static_cast<uint8_t*>(surface->pixels);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            int inside = 0;
            for (int sy = 0; sy < SAMPLES; ++sy) {
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    // Offset of the sample from the disc's centre, which lies on the corner shared
                    // by the four middle pixels. For radius 1, the samples of pixel 0 lie at
                    // -0.875, -0.625, -0.375 and -0.125.
                    float dx = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / SAMPLES - static_cast<float>(radius);
                    float dy = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / SAMPLES - static_cast<float>(radius);
                    inside += dx * dx + dy * dy <= rr;
                }
            }
            uint8_t* px = pixels + static_cast<size_t>(y) * static_cast<size_t>(surface->pitch) + static_cast<size_t>(x) * 4;
            // White everywhere, even outside the disc: the colour modulation then yields the
            // caller's exact colour, and only alpha carries the shape.
            px[0] = px[1] = px[2] = 255;
            // Rounded to nearest: 13 of 16 samples inside, as in each pixel of the radius 1 disc,
            // give (3315 + 8) / 16 = 207, and all 16 give 255.
            px[3] = static_cast<uint8_t>((inside * 255 + SAMPLES * SAMPLES / 2) / (SAMPLES * SAMPLES));
        }
    }
    TexturePtr texture(SDL_CreateTextureFromSurface(renderer_, surface.get()));
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    SDL_Texture* raw = texture.get();
    // Moving the handle leaves raw valid, and discs_ never drops an entry while the painter lives.
    discs_.emplace(radius, std::move(texture));
    return raw;
}

void Painter::SetFillColor(Rgba8 color) {
    // Opaque fills need no blending, and the software renderer copies them several times faster.
    SDL_SetRenderDrawBlendMode(renderer_, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
}

void Painter::DrawTexture(SDL_Texture* texture, const PixelRect& dst, Rgba8 tint, const SDL_Rect* src) {
    if (!texture || tint.a == 0 || Cull(dst)) return;
    // The tint is state of the texture, not of the copy, so both parts are set each time;
    // otherwise the previous caller's tint would show.
    SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(texture, tint.a);
    SDL_FRect d{dst.x, dst.y, dst.w, dst.h};
    SDL_RenderCopyF(renderer_, texture, src, &d);
}

void Painter::PushClip(const PixelRect& rect) {
    // Cutting to the current top means a nested clip can only shrink the area, and testing against
    // the top alone is enough.
    clips_.push_back(rect.Intersect(clips_.back()));
    ApplyClip();
}

void Painter::PopClip() {
    // The bottom entry stays even after one pop too many, because Clip and IsVisible read
    // clips_.back().
    if (clips_.size() > 1) clips_.pop_back();
    ApplyClip();
}

void Painter::ApplyClip() {
    const PixelRect& clip = clips_.back();
    if (clips_.size() == 1) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    // SDL clips to whole pixels; a pixel is inside when its centre is.
    int left = static_cast<int>(std::lround(clip.x));
    int top = static_cast<int>(std::lround(clip.y));
    int right = static_cast<int>(std::lround(clip.Right()));
    int bottom = static_cast<int>(std::lround(clip.Bottom()));
    // Sizes come from the rounded edges: 10.4 to 20.6 becomes 10 to 21, 11 pixels. The lower bound
    // of 0 keeps a negative size from reaching SDL.
    SDL_Rect r{left, top, std::max(0, right - left), std::max(0, bottom - top)};
    SDL_RenderSetClipRect(renderer_, &r);
}

}  // namespace host
