#include "host/render/ShapeMesh.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

// How far the edge fades, in pixels.
constexpr float FEATHER = 1.0f;
// A sharp turn would stretch its mitre far past the line; beyond this factor the join is cut short.
constexpr float MITRE_LIMIT = 2.0f;
// Longest straight piece of a line, in pixels.
constexpr float MAX_SEGMENT = 16.0f;

// On whole pixels: SDL's software renderer leaves gaps between triangles that meet at fractional positions,
// and the fading edges already smooth what the rounding moves.
SDL_Vertex Vertex(float x, float y, Rgba8 color, uint8_t alpha) {
    return SDL_Vertex{SDL_FPoint{std::round(x), std::round(y)}, SDL_Color{color.r, color.g, color.b, alpha},
                      SDL_FPoint{0, 0}};
}

SDL_FPoint Normalised(float x, float y) {
    const float length = std::hypot(x, y);
    if (length <= 1e-6f) return SDL_FPoint{0, 0};
    return SDL_FPoint{x / length, y / length};
}

void Grow(PixelRect& bounds, bool& first, float x, float y) {
    if (first) {
        bounds = PixelRect{x, y, 0, 0};
        first = false;
        return;
    }
    const float right = std::max(bounds.Right(), x);
    const float bottom = std::max(bounds.Bottom(), y);
    bounds.x = std::min(bounds.x, x);
    bounds.y = std::min(bounds.y, y);
    bounds.w = right - bounds.x;
    bounds.h = bottom - bounds.y;
}

void Include(ShapeMesh& mesh, size_t fromVertex) {
    bool first = mesh.bounds.IsEmpty() && fromVertex == 0;
    for (size_t i = fromVertex; i < mesh.vertices.size(); ++i) {
        Grow(mesh.bounds, first, mesh.vertices[i].position.x, mesh.vertices[i].position.y);
    }
    // A flat line still has an area to cull by.
    mesh.bounds.w = std::max(mesh.bounds.w, 1.0f);
    mesh.bounds.h = std::max(mesh.bounds.h, 1.0f);
}

}  // namespace

void AppendStroke(ShapeMesh& mesh, std::span<const SDL_FPoint> input, float width, Rgba8 color) {
    // Repeated points would give joins without a direction. Long segments are cut into short ones: a renderer
    // that rasterises by bounding box pays for a long thin diagonal as for its whole box.
    std::vector<SDL_FPoint> points;
    points.reserve(input.size());
    for (const SDL_FPoint& p : input) {
        if (!points.empty()) {
            const SDL_FPoint from = points.back();
            const float length = std::hypot(p.x - from.x, p.y - from.y);
            if (length <= 0.01f) continue;
            const int pieces = static_cast<int>(std::ceil(length / MAX_SEGMENT));
            for (int k = 1; k < pieces; ++k) {
                const float t = static_cast<float>(k) / static_cast<float>(pieces);
                points.push_back(SDL_FPoint{from.x + (p.x - from.x) * t, from.y + (p.y - from.y) * t});
            }
        }
        points.push_back(p);
    }
    if (points.size() < 2 || color.a == 0) return;

    const float half = std::max(0.5f, width / 2.0f);
    const size_t base = mesh.vertices.size();
    for (size_t i = 0; i < points.size(); ++i) {
        const SDL_FPoint p = points[i];
        const SDL_FPoint in = i > 0 ? Normalised(p.x - points[i - 1].x, p.y - points[i - 1].y) : SDL_FPoint{0, 0};
        const SDL_FPoint out =
            i + 1 < points.size() ? Normalised(points[i + 1].x - p.x, points[i + 1].y - p.y) : SDL_FPoint{0, 0};
        SDL_FPoint tangent = Normalised(in.x + out.x, in.y + out.y);
        if (tangent.x == 0 && tangent.y == 0) tangent = i > 0 ? in : out;  // a full turn back
        const SDL_FPoint normal{-tangent.y, tangent.x};
        // The mitre keeps the line's width across the join: longer as the turn sharpens.
        const SDL_FPoint segment = i > 0 ? in : out;
        const float cosine = std::abs(normal.x * -segment.y + normal.y * segment.x);
        const float mitre = std::min(MITRE_LIMIT, 1.0f / std::max(cosine, 1.0f / MITRE_LIMIT));
        const float inner = half * mitre;
        const float outer = (half + FEATHER) * mitre;
        mesh.vertices.push_back(Vertex(p.x + normal.x * outer, p.y + normal.y * outer, color, 0));
        mesh.vertices.push_back(Vertex(p.x + normal.x * inner, p.y + normal.y * inner, color, color.a));
        mesh.vertices.push_back(Vertex(p.x - normal.x * inner, p.y - normal.y * inner, color, color.a));
        mesh.vertices.push_back(Vertex(p.x - normal.x * outer, p.y - normal.y * outer, color, 0));
    }
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const int a = static_cast<int>(base + i * 4);
        const int b = a + 4;
        // Three bands: the fading edge, the core, the other fading edge.
        for (int band = 0; band < 3; ++band) {
            mesh.indices.insert(mesh.indices.end(), {a + band, a + band + 1, b + band, b + band, a + band + 1,
                                                     b + band + 1});
        }
    }
    Include(mesh, base);
}

void AppendBox(ShapeMesh& mesh, const PixelRect& rect, Rgba8 color) {
    if (rect.IsEmpty() || color.a == 0) return;
    const size_t base = mesh.vertices.size();
    mesh.vertices.push_back(Vertex(rect.x, rect.y, color, color.a));
    mesh.vertices.push_back(Vertex(rect.Right(), rect.y, color, color.a));
    mesh.vertices.push_back(Vertex(rect.Right(), rect.Bottom(), color, color.a));
    mesh.vertices.push_back(Vertex(rect.x, rect.Bottom(), color, color.a));
    const int a = static_cast<int>(base);
    mesh.indices.insert(mesh.indices.end(), {a, a + 1, a + 2, a, a + 2, a + 3});
    Include(mesh, base);
}

void AppendArea(ShapeMesh& mesh, std::span<const SDL_FPoint> points, float baselineY, Rgba8 color) {
    if (points.size() < 2 || color.a == 0) return;
    const size_t base = mesh.vertices.size();
    // In strips no wider than a short segment, for the same reason as lines.
    size_t columns = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const SDL_FPoint p = points[i];
        if (i > 0) {
            const SDL_FPoint from = points[i - 1];
            const int pieces = static_cast<int>(std::ceil(std::abs(p.x - from.x) / MAX_SEGMENT));
            for (int k = 1; k < pieces; ++k) {
                const float t = static_cast<float>(k) / static_cast<float>(pieces);
                const float x = from.x + (p.x - from.x) * t;
                mesh.vertices.push_back(Vertex(x, from.y + (p.y - from.y) * t, color, color.a));
                mesh.vertices.push_back(Vertex(x, baselineY, color, color.a));
                ++columns;
            }
        }
        mesh.vertices.push_back(Vertex(p.x, p.y, color, color.a));
        mesh.vertices.push_back(Vertex(p.x, baselineY, color, color.a));
        ++columns;
    }
    for (size_t i = 0; i + 1 < columns; ++i) {
        const int a = static_cast<int>(base + i * 2);
        mesh.indices.insert(mesh.indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
    Include(mesh, base);
}

}  // namespace host
