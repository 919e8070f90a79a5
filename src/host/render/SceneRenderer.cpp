#include "host/render/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/platform/Texture2D.h"
#include "host/render/RoundedCorners.h"
#include "host/scene/CanvasGroup.h"
#include "host/scene/Element.h"
#include "host/scene/Image.h"
#include "host/scene/Scene.h"
#include "host/scene/ScrollRect.h"
#include "host/scene/Shapes.h"
#include "host/render/ShapeMesh.h"
#include "host/scene/Text.h"

namespace host {

// What an element's components ask of its drawing.
struct ElementPaint {
    float alpha = 1.0f;
    const Image* image = nullptr;
    const Text* text = nullptr;
    const ScrollRect* scroll = nullptr;
    const Shapes* shapes = nullptr;
};

// How one kind of component takes part in painting: `matches` tells whether a component is of that kind (or
// derives from it), `take` adds it to its element's paint.
struct PaintRole {
    bool (*matches)(const Component& component);
    void (*take)(const Component& component, ElementPaint& paint);
};

namespace {

// How often the textures of pictures nobody holds any more are released, in frames.
constexpr uint64_t RELEASE_PICTURES_EVERY = 120;

Rgba8 ToPaint(const Color& color, float alpha) { return Rgba8::FromHex(color.ToRgba8()).WithAlpha(alpha); }

TextAlign HorizontalOf(TextAnchor anchor) {
    switch (anchor) {
        case TextAnchor::UpperCenter:
        case TextAnchor::MiddleCenter:
        case TextAnchor::LowerCenter: return TextAlign::Center;
        case TextAnchor::UpperRight:
        case TextAnchor::MiddleRight:
        case TextAnchor::LowerRight: return TextAlign::Right;
        default: return TextAlign::Left;
    }
}

// 0 top, 1 middle, 2 bottom.
int VerticalOf(TextAnchor anchor) { return static_cast<int>(anchor) / 3; }

// Rounds the position but not the size, so a texture drawn at its own pixel size is not resampled:
// x 10.4 becomes 10 while a width of 57 stays 57.
PixelRect Snapped(float x, float y, float w, float h) {
    return PixelRect{std::round(x), std::round(y), w, h};
}

// A picture's pixels never change in place (a new picture replaces them) and the list keeps the picture alive,
// so its address names what its textures show.
uint64_t PictureContent(const Picture& picture) { return reinterpret_cast<uintptr_t>(&picture); }


template <class C, void (*Take)(const C&, ElementPaint&)>
PaintRole RoleFor() {
    return PaintRole{[](const Component& c) { return dynamic_cast<const C*>(&c) != nullptr; },
                     [](const Component& c, ElementPaint& p) { Take(static_cast<const C&>(c), p); }};
}

void TakeGroup(const CanvasGroup& group, ElementPaint& p) { p.alpha *= std::clamp(group.alpha, 0.0f, 1.0f); }
void TakeImage(const Image& image, ElementPaint& p) { p.image = &image; }
void TakeText(const Text& text, ElementPaint& p) { p.text = &text; }
void TakeScroll(const ScrollRect& scroll, ElementPaint& p) { p.scroll = &scroll; }
void TakeShapes(const Shapes& shapes, ElementPaint& p) { p.shapes = &shapes; }

// The component types that draw, by what they add: a group fades its subtree, an image and a text draw
// (SceneRenderer::DrawImage, DrawText), shapes draw (DrawShapes), a masking scroll view clips. The first that matches a type wins.
const std::vector<PaintRole>& PaintRoles() {
    static const std::vector<PaintRole> roles{RoleFor<CanvasGroup, TakeGroup>(), RoleFor<Image, TakeImage>(),
                                              RoleFor<Text, TakeText>(), RoleFor<ScrollRect, TakeScroll>(),
                                              RoleFor<Shapes, TakeShapes>()};
    return roles;
}

}  // namespace

// measurer_'s initialiser calls PixelsPerUnit, which reads target_, so target_ must stay declared
// before it.
SceneRenderer::SceneRenderer(RenderTarget& target, FontLibrary& fonts)
    : target_(target),
      painter_(target.Renderer()),
      texts_(target.Renderer(), fonts),
      pictures_(target.Renderer()),
      measurer_(fonts, PixelsPerUnit()) {}

// A target that reports width 0 counts as one pixel wide, so the scale never reaches zero.
float SceneRenderer::PixelsPerUnit() const {
    return static_cast<float>(std::max(1, target_.PixelWidth())) / Scene::CANVAS_WIDTH;
}

void SceneRenderer::Attach(Scene& scene) {
    measurer_.SetPixelsPerUnit(PixelsPerUnit());
    scene.SetTextMeasurer(&measurer_);
}

// Uses the scale and canvas height stored by the latest Render.
PixelRect SceneRenderer::ToPixels(const Rect& r) const {
    const Rect top = r.ToTopDown(canvasHeight_);
    return PixelRect{top.x * pixelsPerUnit_, top.y * pixelsPerUnit_, top.width * pixelsPerUnit_,
                     top.height * pixelsPerUnit_};
}

bool SceneRenderer::Render(const Scene& scene) {
    pixelsPerUnit_ = PixelsPerUnit();
    measurer_.SetPixelsPerUnit(pixelsPerUnit_);
    canvasHeight_ = scene.CanvasHeight();
    stats_ = FrameStats{};
    clipDepth_ = 0;
    // Textures this frame records stay until it has been drawn, whatever the caches' budgets say.
    texts_.BeginFrame();
    pictures_.BeginFrame();
    frame_.Begin(clearColor, PixelRect{0, 0, static_cast<float>(target_.PixelWidth()),
                                       static_cast<float>(target_.PixelHeight())});
    const Element& root = scene.Root();
    if (root.ActiveSelf()) {
        // The root is the canvas whatever its own transform says.
        for (const auto& child : root.Children()) Walk(*child, scene.CanvasRect(), 1.0f, nullptr);
    }
    if (++frames_ % RELEASE_PICTURES_EVERY == 0) pictures_.DropReleased();

    if (!invalidated_ && frame_.SameDrawingAs(shown_)) return false;
    frame_.Replay(painter_);
    std::swap(frame_, shown_);
    invalidated_ = false;
    ++framesDrawn_;
    return true;
}

void SceneRenderer::Walk(const Element& element, const Rect& parentRect, float alpha, const Element* maskElement) {
    if (!element.ActiveSelf()) return;
    ++stats_.elementsVisited;
    const Rect rect = element.Rect().RectIn(parentRect);
    const PixelRect pixels = ToPixels(rect);
    // Inside a mask nothing can show outside the clip, so a subtree whose rectangle lies beyond it is skipped
    // whole. Zero-sized elements are only groups: their children may lie anywhere.
    if (clipDepth_ > 0 && !pixels.IsEmpty() && !frame_.IsVisible(pixels)) {
        ++stats_.subtreesCulled;
        return;
    }

    ElementPaint paint;
    paint.alpha = alpha;
    for (const auto& component : element.Components()) {
        if (const PaintRole* role = RoleOf(*component)) role->take(*component, paint);
    }
    alpha = paint.alpha;
    const Image* image = paint.image;
    const Text* text = paint.text;
    const ScrollRect* scroll = paint.scroll;
    if (alpha <= 0.0f) return;

    if (image && image->color.a > 0.0f) DrawImage(*image, element, pixels, alpha);
    if (paint.shapes) DrawShapes(*paint.shapes, pixels, alpha);
    if (text && !text->text.empty() && text->color.a > 0.0f) DrawText(*text, rect, alpha);

    // A masking scroll view clips its viewport: itself, or the viewport element further down.
    bool clipHere = &element == maskElement;
    const Element* childMask = maskElement;
    if (scroll && scroll->mask) {
        const Element* viewport = scroll->viewport ? scroll->viewport : &element;
        if (viewport == &element) {
            clipHere = true;
        } else {
            childMask = viewport;
        }
    }
    if (clipHere) {
        frame_.PushClip(pixels);
        ++clipDepth_;
    }
    for (const auto& child : element.Children()) Walk(*child, rect, alpha, childMask);
    if (clipHere) {
        frame_.PopClip();
        --clipDepth_;
    }
}

const PaintRole* SceneRenderer::RoleOf(const Component& component) {
    const std::type_index type(typeid(component));
    if (auto it = paintRoles_.find(type); it != paintRoles_.end()) return it->second;
    const PaintRole* found = nullptr;
    for (const PaintRole& role : PaintRoles()) {
        if (role.matches(component)) {
            found = &role;
            break;
        }
    }
    paintRoles_.emplace(type, found);
    return found;
}

void SceneRenderer::DrawImage(const Image& image, const Element& element, const PixelRect& rect, float alpha) {
    const Rgba8 tint = ToPaint(image.color, alpha);
    const Sprite* sprite = image.sprite.get();
    if (!sprite || !sprite->texture) {
        const auto* corners = element.GetComponent<RoundedCorners>();
        if (corners) {
            frame_.FillRoundedRect(rect, corners->radius * pixelsPerUnit_, tint);
        } else if (image.circleMask) {
            frame_.FillRoundedRect(rect, std::min(rect.w, rect.h) / 2.0f, tint);
        } else {
            frame_.FillRect(rect, tint);
        }
        return;
    }
    if (!frame_.IsVisible(rect)) return;  // nothing is uploaded for it
    const std::shared_ptr<const Picture>& picture = sprite->texture->SharedPixels();
    if (!picture) return;
    // Sprite rectangles count from the bottom of the texture; SDL's from the top.
    SDL_Rect src{static_cast<int>(std::lround(sprite->rect.x)),
                 static_cast<int>(std::lround(picture->height - sprite->rect.y - sprite->rect.height)),
                 static_cast<int>(std::lround(sprite->rect.width)), static_cast<int>(std::lround(sprite->rect.height))};
    const bool whole = src.x == 0 && src.y == 0 && src.w == picture->width && src.h == picture->height;
    if (src.w <= 0 || src.h <= 0) return;

    PixelRect dst = rect;
    if (image.preserveAspect && !image.circleMask) {
        const float scale = std::min(rect.w / static_cast<float>(src.w), rect.h / static_cast<float>(src.h));
        dst.w = static_cast<float>(src.w) * scale;
        dst.h = static_cast<float>(src.h) * scale;
        dst.x = rect.x + (rect.w - dst.w) / 2.0f;
        dst.y = rect.y + (rect.h - dst.h) / 2.0f;
    }
    if (image.circleMask) {
        const int diameter = std::max(1, static_cast<int>(std::lround(std::max(rect.w, rect.h))));
        SDL_Texture* texture = pictures_.GetCircle(picture, diameter, whole ? SDL_Rect{0, 0, 0, 0} : src);
        frame_.DrawTexture(texture, PictureContent(*picture), picture,
                           Snapped(dst.x, dst.y, std::round(dst.w), std::round(dst.h)), tint);
        return;
    }
    frame_.DrawTexture(pictures_.Get(picture), PictureContent(*picture), picture, dst, tint, whole ? nullptr : &src);
}

void SceneRenderer::DrawShapes(const Shapes& shapes, const PixelRect& rect, float alpha) {
    if (!frame_.IsVisible(rect)) return;
    const auto at = [&rect](Vector2 p) { return SDL_FPoint{rect.x + p.x * rect.w, rect.y + (1.0f - p.y) * rect.h}; };
    if (shapes.Boxes().empty() && shapes.Areas().empty() && shapes.Lines().empty()) return;
    // Boxes, then areas, then lines over them, all in one mesh.
    auto mesh = std::make_shared<ShapeMesh>();
    for (const Shapes::Box& box : shapes.Boxes()) {
        const SDL_FPoint topLeft = at(Vector2{box.rect.x, box.rect.Top()});
        AppendBox(*mesh, PixelRect{topLeft.x, topLeft.y, box.rect.width * rect.w, box.rect.height * rect.h},
                  ToPaint(box.color, alpha));
    }
    std::vector<SDL_FPoint> points;
    const auto toPixels = [&](const std::vector<Vector2>& from) {
        points.clear();
        for (Vector2 p : from) points.push_back(at(p));
    };
    for (const Shapes::Area& area : shapes.Areas()) {
        toPixels(area.points);
        AppendArea(*mesh, points, at(Vector2{0, area.baseline}).y, ToPaint(area.color, alpha));
    }
    for (const Shapes::Line& line : shapes.Lines()) {
        toPixels(line.points);
        AppendStroke(*mesh, points, line.width * pixelsPerUnit_, ToPaint(line.color, alpha));
    }
    // The shapes' version, where they are drawn and how faded name the triangles.
    uint64_t content = shapes.Version();
    for (float f : {rect.x, rect.y, rect.w, rect.h, alpha, pixelsPerUnit_}) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        content = (content ^ bits) * 0x100000001b3ULL;
    }
    frame_.FillMesh(std::move(mesh), content);
}

void SceneRenderer::DrawText(const Text& text, const Rect& outerRect, float alpha) {
    Rect canvasRect = outerRect;
    const float inset = std::min(text.padding, canvasRect.width / 2.0f);
    canvasRect.x += inset;
    canvasRect.width -= 2.0f * inset;
    const PixelRect rect = ToPixels(canvasRect);
    // Unwrapped lines may run past the right edge, so only the rows decide visibility then.
    PixelRect reach = rect;
    if (!text.wrap && !text.ellipsis) reach.w = std::max(rect.w, frame_.Clip().Right() - rect.x);
    if (!frame_.IsVisible(reach)) return;  // no rasterising for what cannot be seen

    TextLook look;
    look.pixelSize = measurer_.PixelSize(text.FittedFontSize());
    look.style = text.fontStyle;
    look.color = ToPaint(text.color, 1.0f);
    look.wrapWidth = text.wrap ? measurer_.PixelWrapWidth(canvasRect.width) : 0;
    look.align = HorizontalOf(text.alignment);
    look.lineSpacing = text.lineSpacing;
    const std::string shown = text.ShownText();
    const TextTexture t = texts_.Get(shown, look);
    if (!t.texture) return;

    int lines = t.lineCount;
    if (!text.verticalOverflow) {
        // Whole lines only; the first always shows, so a tight rectangle never hides its label.
        while (lines > 1 && static_cast<float>(t.HeightOfLines(lines)) > rect.h + 0.5f) --lines;
    }
    const int height = lines == t.lineCount ? t.height : t.HeightOfLines(lines);
    float x = rect.x;
    if (look.align == TextAlign::Center) x += (rect.w - static_cast<float>(t.width)) / 2.0f;
    if (look.align == TextAlign::Right) x += rect.w - static_cast<float>(t.width);
    float y = rect.y;
    const int vertical = VerticalOf(text.alignment);
    if (vertical == 1) y += (rect.h - static_cast<float>(height)) / 2.0f;
    if (vertical == 2) y += rect.h - static_cast<float>(height);

    const SDL_Rect src{0, 0, t.width, height};
    frame_.DrawTexture(t.texture, TextCache::ContentOf(shown, look), nullptr,
                       Snapped(x, y, static_cast<float>(t.width), static_cast<float>(height)),
                       Rgba8{255, 255, 255, 255}.WithAlpha(alpha), &src);
}

}  // namespace host
