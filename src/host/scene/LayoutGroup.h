#pragma once

#include "host/scene/Component.h"
#include "host/scene/Geometry.h"

namespace host {

struct Padding {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
};

// Places the active children of its element during Scene::Layout (deepest groups first) and, when asked,
// sizes its element to hold them, which is how the content of a scroll view gets its length. Children are
// anchored at the top left; their pivots are respected.
class LayoutGroup : public Component {
public:
    Padding padding;
    virtual void ApplyLayout() = 0;
};

// A column, top to bottom, each child keeping its own height.
class VerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.0f;
    bool childForceExpandWidth = true;  // children take the full inner width
    bool fitHeight = true;              // the element becomes as tall as its children need
    void ApplyLayout() override;
};

// A row, left to right, each child keeping its own width.
class HorizontalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.0f;
    bool childForceExpandHeight = true;
    bool fitWidth = true;
    void ApplyLayout() override;
};

// Cells of one size, row by row from the top left.
class GridLayoutGroup : public LayoutGroup {
public:
    enum class Constraint { Flexible, FixedColumnCount };
    Vector2 cellSize{100.0f, 100.0f};
    Vector2 spacing{};
    Constraint constraint = Constraint::Flexible;  // Flexible: as many columns as the width holds
    int constraintCount = 2;
    bool centerRows = false;  // centre the block of columns in the width
    bool fitHeight = true;
    int ColumnCount() const;
    void ApplyLayout() override;
};

}  // namespace host
