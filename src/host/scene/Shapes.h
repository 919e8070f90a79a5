#pragma once

#include <cstdint>
#include <vector>

#include "host/scene/Component.h"
#include "host/scene/Geometry.h"

namespace host {

// Lines, filled areas and boxes drawn over the element's rectangle, for charts. Points are fractions of the
// rectangle (0,0 bottom left, 1,1 top right), so the shapes follow the element's size; widths are canvas units.
// The painter smooths the edges of lines and areas.
class Shapes : public Component {
public:
    struct Line {
        std::vector<Vector2> points;
        Color color;
        float width = 2.0f;
    };
    // The region between a line of points and a horizontal baseline.
    struct Area {
        std::vector<Vector2> points;
        float baseline = 0.0f;
        Color color;
    };
    struct Box {
        Rect rect;  // in fractions, as the points
        Color color;
    };

    void Clear();
    void AddLine(Line line);
    void AddArea(Area area);
    void AddBox(Box box);

    const std::vector<Line>& Lines() const { return lines_; }
    const std::vector<Area>& Areas() const { return areas_; }
    const std::vector<Box>& Boxes() const { return boxes_; }
    // Grows with every change, so a painter can tell a frame that draws the same shapes from one that doesn't.
    uint64_t Version() const { return version_; }

private:
    std::vector<Line> lines_;
    std::vector<Area> areas_;
    std::vector<Box> boxes_;
    uint64_t version_ = 1;
};

}  // namespace host
