/*
 * Turns a flat, growing list of posts into rows of COLUMNS cells for a recycling list. Append adds
 * posts and Grow adjusts the row count; the list calls back through bindRow to fill a row. The
 * callback captures this grid, so the grid must keep its address while the list can bind rows.
 */
#include "ui/profile/PostGrid.h"

#include <algorithm>

#include "host/scene/Element.h"
#include "host/scene/RecyclingListView.h"
#include "ui/profile/ImagePostController.h"

namespace orbilan {
namespace {

std::vector<ImagePostController*> Cells(host::Element& row) {
    std::vector<ImagePostController*> cells;
    row.GetComponentsInChildren(cells);
    return cells;
}

}  // namespace

void PostGrid::Attach(host::RecyclingListView& list) {
    list_ = &list;
    list.bindRow = [this](host::Element& row, size_t index) {
        const std::vector<ImagePostController*> cells = Cells(row);
        for (size_t column = 0; column < cells.size(); ++column) {
            // With 7 posts, row 2 starts at post 6: its first cell shows that post, and the cells
            // for 7 and 8 are hidden.
            const size_t post = index * COLUMNS + column;
            host::Element& cell = cells[column]->GetElement();
            if (post < posts_.size()) {
                // A reused row may have had this cell hidden, so it is switched on again.
                cell.SetActive(true);
                cells[column]->SetData(posts_[post]);
            } else {
                cell.SetActive(false);
            }
        }
    };
    // Posts appended before the list was attached get their rows now.
    Grow();
}

void PostGrid::Append(const Media& post) {
    posts_.push_back(post);
    Grow();
}

void PostGrid::Append(const std::vector<Media>& posts) {
    posts_.insert(posts_.end(), posts.begin(), posts.end());
    Grow();
}

void PostGrid::Grow() {
    if (!list_) return;
    const size_t before = list_->Count();
    // Rounds up: 7 posts make (7 + 2) / 3 = 3 rows, and 0 posts make none.
    const size_t rows = (posts_.size() + COLUMNS - 1) / COLUMNS;
    list_->SetCount(rows);
    // The last row that was partly filled shows its new cells too.
    if (before > 0 && before <= rows) list_->RefreshRow(before - 1);
}

}  // namespace orbilan
