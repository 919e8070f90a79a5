/*
 * Places an element's children in a column, a row or a grid and can resize the element along one
 * axis to hold them. A layout check compares the current settings, own size and child rectangles
 * with a stored snapshot, runs the subclass's placement on a difference, then takes a new
 * snapshot. Placement walks the children that take part in order, pinning each to the parent's top
 * left while a running offset or cell index moves on. The last function registers the three groups
 * with the properties that fill their settings.
 */
#include "host/scene/LayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/scene/ComponentProperties.h"
#include "host/scene/Element.h"

namespace host {

namespace {
// Placement and the change check both use this test, so a child that is switched off or about to
// be destroyed leaves no gap, and the change itself triggers a new layout.
bool TakesPart(const Element& child) { return child.ActiveSelf() && !child.DestroyPending(); }

std::vector<Element*> LaidOutChildren(const Element& parent) {
    std::vector<Element*> out;
    out.reserve(parent.ChildCount());
    for (const auto& child : parent.Children())
        if (TakesPart(*child)) out.push_back(child.get());
    return out;
}

// Places a child's top-left corner at (left, top) measured from the parent's top left, y downwards.
void PlaceTopLeft(Element& child, float left, float top, Vector2 size) {
    RectTransform& r = child.Rect();
    r.anchorMin = {0.0f, 1.0f};
    r.anchorMax = {0.0f, 1.0f};
    r.sizeDelta = size;
    // With both anchors on one point, sizeDelta is the size itself. The position is that of the
    // pivot, with y upwards: left 10, top 20, size 100 by 40 and a centred pivot give (60, -40).
    r.anchoredPosition = {left + size.x * r.pivot.x, -top - size.y * (1.0f - r.pivot.y)};
}

void FitAxis(Element& element, int axis, float size) {
    element.Rect().SetSizeWithCurrentAnchors(axis, size, element.ParentRect().Size());
}
}  // namespace

LayoutGroup::OwnSize LayoutGroup::CurrentOwnSize() const {
    const Element& self = GetElement();
    const RectTransform& r = self.Rect();
    // The element's position is left out, so moving it does not cause a layout.
    return {self.ParentRect().Size(), r.anchorMin, r.anchorMax, r.sizeDelta};
}

void LayoutGroup::LayoutIfNeeded() {
    if (!NeedsLayout()) return;
    // Placement comes before the snapshot, which must hold the rectangles and own size it leaves
    // behind; otherwise the next check would see the group's own writes as changes.
    ApplyLayout();
    RememberLayout();
}

// Placing is a function of what is compared here and gives back the same state when run on its own result,
// so when all of it is as the last layout left it, placing again would change nothing.
bool LayoutGroup::NeedsLayout() const {
    if (dirty_ || SettingsChanged() || !(padding == appliedPadding_) || !(CurrentOwnSize() == appliedOwnSize_))
        return true;
    const auto& children = GetElement().Children();
    // placed_ has one entry per child, hidden ones included, so equal sizes make the indexing
    // below valid.
    if (children.size() != placed_.size()) return true;
    for (size_t i = 0; i < children.size(); ++i) {
        const Element& child = *children[i];
        const bool laidOut = TakesPart(child);
        if (laidOut != placed_[i].laidOut) return true;
        // The rectangle of a child that takes no part is ignored, since placement never reads it.
        if (laidOut && !(child.Rect() == placed_[i].rect)) return true;
    }
    return false;
}

void LayoutGroup::RememberLayout() {
    dirty_ = false;
    RememberSettings();
    appliedPadding_ = padding;
    appliedOwnSize_ = CurrentOwnSize();
    const auto& children = GetElement().Children();
    placed_.resize(children.size());
    for (size_t i = 0; i < children.size(); ++i) placed_[i] = {children[i]->Rect(), TakesPart(*children[i])};
}

void VerticalLayoutGroup::ApplyLayout() {
    Element& self = GetElement();
    const Rect rect = self.WorldRect();
    const float innerWidth = rect.width - padding.left - padding.right;
    float y = padding.top;
    const auto children = LaidOutChildren(self);
    for (size_t i = 0; i < children.size(); ++i) {
        Element& child = *children[i];
        // Read before PlaceTopLeft replaces the anchors: a child stretched over its parent has its
        // size resolved here, then keeps it as a fixed size.
        const Vector2 own = child.Rect().SizeIn(rect.Size());
        const Vector2 size{childForceExpandWidth ? innerWidth : own.x, own.y};
        PlaceTopLeft(child, padding.left, y, size);
        y += size.y + (i + 1 < children.size() ? spacing : 0.0f);
    }
    // Top padding 5, heights 30 and 50, spacing 10 and bottom padding 5 give 100; with no children
    // only the padding remains. Resizing after the loop leaves the children's offsets intact, as
    // they hang from the top left.
    if (fitHeight) FitAxis(self, 1, y + padding.bottom);
}

void HorizontalLayoutGroup::ApplyLayout() {
    Element& self = GetElement();
    const Rect rect = self.WorldRect();
    const float innerHeight = rect.height - padding.top - padding.bottom;
    float x = padding.left;
    const auto children = LaidOutChildren(self);
    for (size_t i = 0; i < children.size(); ++i) {
        Element& child = *children[i];
        const Vector2 own = child.Rect().SizeIn(rect.Size());
        const Vector2 size{own.x, childForceExpandHeight ? innerHeight : own.y};
        PlaceTopLeft(child, x, padding.top, size);
        x += size.x + (i + 1 < children.size() ? spacing : 0.0f);
    }
    if (fitWidth) FitAxis(self, 0, x + padding.right);
}

int GridLayoutGroup::ColumnCount() const {
    if (constraint == Constraint::FixedColumnCount) return std::max(1, constraintCount);
    const float inner = GetElement().WorldRect().width - padding.left - padding.right;
    // The last column has no gap after it, so one spacing is added to the width: 320 inside, cells
    // of 100 and spacing 10 give 330 / 110 = 3. The small addend keeps rounding from losing a
    // column that just fits.
    const int fit = static_cast<int>(std::floor((inner + spacing.x) / (cellSize.x + spacing.x) + 1e-4f));
    // At least one column, because ApplyLayout divides by this count.
    return std::max(1, fit);
}

void GridLayoutGroup::ApplyLayout() {
    Element& self = GetElement();
    const Rect rect = self.WorldRect();
    const int columns = ColumnCount();
    const auto children = LaidOutChildren(self);
    // Centring counts only the columns in use: two children in a four-column grid are centred as a
    // block of two. A part-filled last row still starts at the block's left edge.
    const int used = std::min<int>(columns, static_cast<int>(children.size()));
    float startX = padding.left;
    if (centerRows && used > 0) {
        const float block = used * cellSize.x + (used - 1) * spacing.x;
        startX += (rect.width - padding.left - padding.right - block) * 0.5f;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        PlaceTopLeft(*children[i], startX + column * (cellSize.x + spacing.x),
                     padding.top + row * (cellSize.y + spacing.y), cellSize);
    }
    if (fitHeight) {
        // Rounds up, so 7 children in 3 columns take 3 rows; no children give 0 rows and a height
        // of padding alone.
        const int rows = (static_cast<int>(children.size()) + columns - 1) / columns;
        const float height = rows > 0 ? rows * cellSize.y + (rows - 1) * spacing.y : 0.0f;
        FitAxis(self, 1, padding.top + height + padding.bottom);
    }
}

// A new setting needs a line here to be read from properties, and a place in its group's settings
// struct for a later change to be noticed.
void DescribeLayoutGroups(std::vector<BuiltinComponentType>& list) {
    list.push_back({"VerticalLayoutGroup", [](Element& e, PropertyReader& p) {
                        auto& c = e.AddComponent<VerticalLayoutGroup>();
                        p.Pad(c.padding);
                        p.Value("spacing", c.spacing);
                        p.Value("childForceExpandWidth", c.childForceExpandWidth);
                        p.Value("fitHeight", c.fitHeight);
                    }});
    list.push_back({"HorizontalLayoutGroup", [](Element& e, PropertyReader& p) {
                        auto& c = e.AddComponent<HorizontalLayoutGroup>();
                        p.Pad(c.padding);
                        p.Value("spacing", c.spacing);
                        p.Value("childForceExpandHeight", c.childForceExpandHeight);
                        p.Value("fitWidth", c.fitWidth);
                    }});
    list.push_back({"GridLayoutGroup", [](Element& e, PropertyReader& p) {
                        auto& c = e.AddComponent<GridLayoutGroup>();
                        p.Pad(c.padding);
                        p.Vec("cellSize", c.cellSize);
                        p.Vec("spacing", c.spacing);
                        p.Enum<GridLayoutGroup::Constraint>(
                            "constraint", c.constraint,
                            {{"Flexible", GridLayoutGroup::Constraint::Flexible},
                             {"FixedColumnCount", GridLayoutGroup::Constraint::FixedColumnCount}});
                        p.Value("constraintCount", c.constraintCount);
                        p.Value("centerRows", c.centerRows);
                        p.Value("fitHeight", c.fitHeight);
                    }});
}

}  // namespace host
