#pragma once

#include <cstdint>
#include <typeindex>
#include <unordered_map>

#include "host/render/DisplayList.h"
#include "host/render/FontLibrary.h"
#include "host/render/Painter.h"
#include "host/render/PictureTextures.h"
#include "host/render/RenderTarget.h"
#include "host/render/TextCache.h"
#include "host/render/TtfTextMeasurer.h"
#include "host/scene/Geometry.h"

namespace host {

class Component;
class Element;
class Image;
class Scene;
class Shapes;
class Text;
struct PaintRole;  // how a kind of component takes part in painting

// Draws a scene's element tree into a target: parents before children, siblings in order, canvas units scaled
// to the target's pixels. Scroll views with a mask clip their content, and inside a clip whole subtrees that
// lie outside it are skipped, so a long list costs what its visible rows cost. A frame is recorded first and
// reaches SDL only when it differs from the one drawn last. Main thread only.
class SceneRenderer {
public:
    struct FrameStats {
        uint64_t elementsVisited = 0;
        uint64_t subtreesCulled = 0;
    };

    SceneRenderer(RenderTarget& target, FontLibrary& fonts);

    // Makes the scene measure text with this renderer's fonts at its scale; call once per scene.
    void Attach(Scene& scene);
    // Draws one frame (no Present) unless it would look exactly like the last one drawn; returns whether it
    // drew. The scene's layout must be current.
    bool Render(const Scene& scene);
    // The next Render draws whatever it finds (the target's pixels were lost or touched by someone else).
    void Invalidate() { invalidated_ = true; }
    uint64_t FramesDrawn() const { return framesDrawn_; }

    // Pixels per canvas unit for the target's current width.
    float PixelsPerUnit() const;
    Rgba8 clearColor{242, 243, 247, 255};

    Painter& GetPainter() { return painter_; }
    TextCache& Texts() { return texts_; }
    PictureTextures& Pictures() { return pictures_; }
    const TtfTextMeasurer& Measurer() const { return measurer_; }
    const FrameStats& Stats() const { return stats_; }

private:
    void Walk(const Element& element, const Rect& parentRect, float alpha, const Element* maskElement);
    // The role of a component's type, null for one that draws nothing: found once per type, then kept.
    const PaintRole* RoleOf(const Component& component);
    void DrawImage(const Image& image, const Element& element, const PixelRect& rect, float alpha);
    void DrawText(const Text& text, const Rect& canvasRect, float alpha);
    void DrawShapes(const Shapes& shapes, const PixelRect& rect, float alpha);
    PixelRect ToPixels(const Rect& canvasRect) const;

    RenderTarget& target_;
    Painter painter_;
    TextCache texts_;
    PictureTextures pictures_;
    TtfTextMeasurer measurer_;
    float pixelsPerUnit_ = 1.0f;
    float canvasHeight_ = 0.0f;
    int clipDepth_ = 0;  // clips pushed by masks on the current path
    uint64_t frames_ = 0;
    uint64_t framesDrawn_ = 0;
    FrameStats stats_;
    DisplayList frame_;  // being recorded
    DisplayList shown_;  // drawn last
    bool invalidated_ = true;
    std::unordered_map<std::type_index, const PaintRole*> paintRoles_;
};

}  // namespace host
