#pragma once

#include <span>
#include <vector>

#include <SDL.h>

#include "host/render/PaintTypes.h"

namespace host {

// Triangles in pixels, as SDL_RenderGeometry takes them.
struct ShapeMesh {
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    PixelRect bounds;  // covers every vertex, for culling

    bool Empty() const { return indices.empty(); }
};

// A line of the given width through the points, with mitred joins and a one-pixel edge that fades out, so it
// looks smooth on renderers without multisampling.
void AppendStroke(ShapeMesh& mesh, std::span<const SDL_FPoint> points, float width, Rgba8 color);
// A filled rectangle, as two triangles: many boxes (a chart's bars) cost one draw call instead of one each.
void AppendBox(ShapeMesh& mesh, const PixelRect& rect, Rgba8 color);
// The region between the points and the horizontal line at `baselineY`. Its top edge is left hard: charts draw
// their line over it.
void AppendArea(ShapeMesh& mesh, std::span<const SDL_FPoint> points, float baselineY, Rgba8 color);

}  // namespace host
