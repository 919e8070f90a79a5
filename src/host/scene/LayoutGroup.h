#pragma once

#include <vector>

#include "host/scene/Component.h"
#include "host/scene/Geometry.h"
#include "host/scene/RectTransform.h"

namespace host {

struct Padding {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
    friend constexpr bool operator==(const Padding&, const Padding&) = default;
};

// Places the active children of its element during Scene::Layout (deepest groups first) and, when asked,
// sizes its element to hold them, which is how the content of a scroll view gets its length. Children are
// anchored at the top left; their pivots are respected.
//
// A layout is redone only when something it reads changed since the last one: the children's set, order,
// activity or rectangles, the element's own size or its parent's, or the group's settings. Screens and
// templates write those as plain fields, so besides the dirty mark the group compares what it last placed
// with what is there now; that costs a pass over the children but no placement, and moving the element
// (scrolling) costs nothing.
class LayoutGroup : public Component {
public:
    Padding padding;

    // Places the children now, whatever changed.
    virtual void ApplyLayout() = 0;
    // Places them if anything the layout reads changed since the last time.
    void LayoutIfNeeded();
    // Makes the next LayoutIfNeeded place the children; the element calls it when its children change.
    void SetLayoutDirty() { dirty_ = true; }

protected:
    // Whether the settings of the subclass differ from those of the last layout. A group that keeps no copy
    // of its settings lays out every frame.
    virtual bool SettingsChanged() const { return true; }
    virtual void RememberSettings() {}

private:
    // What the layout reads of its own element: its size follows from these.
    struct OwnSize {
        Vector2 parentSize;
        Vector2 anchorMin;
        Vector2 anchorMax;
        Vector2 sizeDelta;
        friend bool operator==(const OwnSize&, const OwnSize&) = default;
    };
    // A child as the last layout left it. Identity does not matter: the same sequence of rectangles gives
    // the same layout, whoever holds them.
    struct Placed {
        RectTransform rect;
        bool laidOut = false;
    };
    OwnSize CurrentOwnSize() const;
    bool NeedsLayout() const;
    void RememberLayout();

    bool dirty_ = true;
    Padding appliedPadding_;
    OwnSize appliedOwnSize_;
    std::vector<Placed> placed_;
};

// A group whose settings live in a plain struct, so that templates and screens can keep writing them as
// fields while the group notices a change by comparing with its copy.
template <class Settings>
class LayoutGroupWith : public LayoutGroup, public Settings {
protected:
    bool SettingsChanged() const final { return !(static_cast<const Settings&>(*this) == applied_); }
    void RememberSettings() final { applied_ = static_cast<const Settings&>(*this); }

private:
    Settings applied_{};
};

struct VerticalLayoutSettings {
    float spacing = 0.0f;
    bool childForceExpandWidth = true;  // children take the full inner width
    bool fitHeight = true;              // the element becomes as tall as its children need
    friend bool operator==(const VerticalLayoutSettings&, const VerticalLayoutSettings&) = default;
};

// A column, top to bottom, each child keeping its own height.
class VerticalLayoutGroup : public LayoutGroupWith<VerticalLayoutSettings> {
public:
    void ApplyLayout() override;
};

struct HorizontalLayoutSettings {
    float spacing = 0.0f;
    bool childForceExpandHeight = true;
    bool fitWidth = true;
    friend bool operator==(const HorizontalLayoutSettings&, const HorizontalLayoutSettings&) = default;
};

// A row, left to right, each child keeping its own width.
class HorizontalLayoutGroup : public LayoutGroupWith<HorizontalLayoutSettings> {
public:
    void ApplyLayout() override;
};

struct GridLayoutSettings {
    enum class Constraint { Flexible, FixedColumnCount };
    Vector2 cellSize{100.0f, 100.0f};
    Vector2 spacing{};
    Constraint constraint = Constraint::Flexible;  // Flexible: as many columns as the width holds
    int constraintCount = 2;
    bool centerRows = false;  // centre the block of columns in the width
    bool fitHeight = true;
    friend bool operator==(const GridLayoutSettings&, const GridLayoutSettings&) = default;
};

// Cells of one size, row by row from the top left.
class GridLayoutGroup : public LayoutGroupWith<GridLayoutSettings> {
public:
    int ColumnCount() const;
    void ApplyLayout() override;
};

}  // namespace host
