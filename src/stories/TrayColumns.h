#pragma once

#include <array>

namespace orbilan {

// Where a tray tile goes: its centre relative to the top centre of the content, and its height.
struct TilePlacement {
    int column = 0;  // 0 left, 1 right
    float x = 0;
    float y = 0;
    float height = 0;
};

// The two staggered columns of the story tray. Each tile goes into the shorter column (ties go left) with one of
// three heights; the columns continue over every page for as long as the screen lives.
class TrayColumns {
public:
    static constexpr std::array<int, 3> storiesHeights = {250, 400, 500};

    explicit TrayColumns(float spacingX = 0, float spacingY = 0) : spacingX_(spacingX), spacingY_(spacingY) {}

    // heightIndex picks one of storiesHeights (0 to 2).
    TilePlacement Place(float width, int heightIndex);
    // The content height that holds every tile placed so far.
    float ContentHeight() const;
    // The taller column's summed tile heights, as the layout logs it.
    float TotalHeight() const;

private:
    float spacingX_;
    float spacingY_;
    std::array<float, 2> overHeights_{0, 0};
    std::array<int, 2> spaces_{0, 0};
};

}  // namespace orbilan
