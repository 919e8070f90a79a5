/*
 * Lays tiles of varying height into two columns, keeping for each column its summed tile heights
 * and its tile count, from which positions and content height follow.
 */
#include "stories/TrayColumns.h"

#include <algorithm>

namespace orbilan {

TilePlacement TrayColumns::Place(float width, int heightIndex) {
    TilePlacement placed;
    placed.height = static_cast<float>(storiesHeights[static_cast<size_t>(std::clamp(heightIndex, 0, 2))]);
    placed.column = overHeights_[0] <= overHeights_[1] ? 0 : 1;
    const size_t c = static_cast<size_t>(placed.column);
    placed.x = placed.column == 0 ? -spacingX_ * 0.5f - width * 0.5f : spacingX_ * 0.5f + width * 0.5f;
    // With a vertical spacing of 10, a first tile of 250 is centred at -135; a second of 250 below
    // it lands at -10 - 125 - 250 - 10 = -395.
    placed.y = -spacingY_ - placed.height * 0.5f - overHeights_[c] - spacingY_ * static_cast<float>(spaces_[c]);
    overHeights_[c] += placed.height;
    spaces_[c] += 1;
    return placed;
}

float TrayColumns::TotalHeight() const { return std::max(overHeights_[0], overHeights_[1]); }

float TrayColumns::ContentHeight() const {
    // One gap more than the column has tiles, for the bottom edge: two tiles totalling 500 with
    // spacing 10 give 530.
    const int nSpaces = overHeights_[0] >= overHeights_[1] ? spaces_[0] : spaces_[1];
    return spacingY_ * static_cast<float>(nSpaces + 1) + TotalHeight();
}

}  // namespace orbilan
