/*
 * Records a frame's drawing as a flat list of operations that can be compared with another frame's
 * list or replayed on a painter. Begin must come first in each frame, since it empties the list
 * and restarts the clip stack at the output. The drawing calls test against the top of that stack
 * and append; Replay then walks the list in the order recorded.
 */
#include "host/render/DisplayList.h"

#include "host/render/Painter.h"
#include "host/render/ShapeMesh.h"

namespace host {

void DisplayList::Begin(Rgba8 clear, PixelRect output) {
    clear_ = clear;
    output_ = output;
    ops_.clear();
    // The output is the bottom clip, so drawing wholly outside it is dropped even when nothing was
    // pushed.
    clips_.assign(1, output);
}

void DisplayList::FillRect(const PixelRect& rect, Rgba8 color) {
    // Invisible drawing leaves no operation, so frames that differ only in it still compare equal.
    if (color.a == 0 || !IsVisible(rect)) return;
    Op op;
    op.kind = Kind::Fill;
    op.rect = rect;
    op.color = color;
    ops_.push_back(std::move(op));
}

void DisplayList::FillRoundedRect(const PixelRect& rect, float radius, Rgba8 color) {
    if (color.a == 0 || !IsVisible(rect)) return;
    Op op;
    op.kind = Kind::RoundedFill;
    op.rect = rect;
    op.color = color;
    op.radius = radius;
    ops_.push_back(std::move(op));
}

void DisplayList::DrawTexture(SDL_Texture* texture, uint64_t content, std::shared_ptr<const void> keepAlive,
                              const PixelRect& dst, Rgba8 tint, const SDL_Rect* src) {
    if (!texture || tint.a == 0 || !IsVisible(dst)) return;
    Op op;
    op.kind = Kind::Texture;
    op.rect = dst;
    op.color = tint;
    op.texture = texture;
    op.content = content;
    op.keepAlive = std::move(keepAlive);
    if (src) {
        op.hasSrc = true;
        // The rectangle is copied because the caller's pointer need not last until Replay.
        op.src = *src;
    }
    ops_.push_back(std::move(op));
}

void DisplayList::FillMesh(std::shared_ptr<const ShapeMesh> mesh, uint64_t content) {
    if (!mesh || mesh->Empty() || !IsVisible(mesh->bounds)) return;
    Op op;
    op.kind = Kind::Mesh;
    // The bounds are read before the mesh pointer is moved away below.
    op.rect = mesh->bounds;
    op.content = content;
    op.keepAlive = std::move(mesh);
    ops_.push_back(std::move(op));
}

void DisplayList::PushClip(const PixelRect& rect) {
    // The stack holds the intersection, so one test against its top covers the outer clips too: a
    // span of 50 to 150 pushed inside 0 to 100 is kept as 50 to 100. The operation records the
    // rectangle as given.
    clips_.push_back(rect.Intersect(clips_.back()));
    Op op;
    op.kind = Kind::PushClip;
    op.rect = rect;
    ops_.push_back(std::move(op));
}

void DisplayList::PopClip() {
    // The bottom entry stays, because Clip() and IsVisible() read the back of the stack without
    // checking for an empty one.
    if (clips_.size() > 1) clips_.pop_back();
    Op op;
    op.kind = Kind::PopClip;
    ops_.push_back(std::move(op));
}

void DisplayList::Replay(Painter& painter) const {
    painter.BeginFrame(clear_);
    for (const Op& op : ops_) {
        switch (op.kind) {
            case Kind::Fill: painter.FillRect(op.rect, op.color); break;
            case Kind::RoundedFill: painter.FillRoundedRect(op.rect, op.radius, op.color); break;
            case Kind::Texture: painter.DrawTexture(op.texture, op.rect, op.color, op.hasSrc ? &op.src : nullptr); break;
            // The cast holds because only FillMesh records this kind, and it stores a ShapeMesh in
            // keepAlive.
            case Kind::Mesh: painter.FillMesh(*static_cast<const ShapeMesh*>(op.keepAlive.get())); break;
            case Kind::PushClip: painter.PushClip(op.rect); break;
            case Kind::PopClip: painter.PopClip(); break;
        }
    }
}

bool DisplayList::Op::SameAs(const Op& o) const {
    // A mesh is compared by its bounds and content alone, so changed vertices need a new content
    // value to be noticed.
    if (kind != o.kind || !(rect == o.rect) || !(color == o.color) || radius != o.radius || texture != o.texture ||
        content != o.content || hasSrc != o.hasSrc) {
        return false;
    }
    return !hasSrc || (src.x == o.src.x && src.y == o.src.y && src.w == o.src.w && src.h == o.src.h);
}

bool DisplayList::SameDrawingAs(const DisplayList& other) const {
    // Equal sizes are settled first, which keeps the index below within both lists.
    if (!(clear_ == other.clear_) || !(output_ == other.output_) || ops_.size() != other.ops_.size()) return false;
    for (size_t i = 0; i < ops_.size(); ++i) {
        if (!ops_[i].SameAs(other.ops_[i])) return false;
    }
    return true;
}

}  // namespace host
