#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "host/scene/LayoutGroup.h"
#include "host/scene/ScrollRect.h"

namespace host {

// A scroll view over Count() rows of which only those in view, plus `margin` beyond each edge, exist as elements.
// Row elements come from `makeRow` (an item template's instance) and are reused as the view moves: `bindRow`
// gives an element its row index each time it takes one, `unbindRow` tells it it gives that index up. A reused
// element shows only what bindRow sets from the data, so whatever a row must show (texts, marks, the picture
// handle, whether it can be tapped) belongs in the data, not in the element.
//
// Scrolling is a ScrollRect's: the content is as long as all rows together, so the normalized position, "at the
// bottom", dragging, inertia and the elastic ends are exactly those of a ScrollRect over the same rows laid out
// by a VerticalLayoutGroup (or HorizontalLayoutGroup) with the same padding and spacing.
//
// Vertical unless `horizontal` is set and `vertical` is not. The content (`content`, or a child made on demand)
// must hold no layout group of its own: the list places its rows. Rows are brought in line with the view in the
// frame's layout stage, after every Update, and on UpdateRows().
class RecyclingListView : public ScrollRect {
public:
    using RowFactory = std::function<std::unique_ptr<Element>()>;
    using RowBinder = std::function<void(Element& row, size_t index)>;
    using RowLength = std::function<float(size_t index)>;

    RowFactory makeRow;
    RowBinder bindRow;
    RowBinder unbindRow;
    // The length (height, or width when horizontal) of one row. Without rowLengthOf every row is `rowLength`
    // long, or, while that is 0, as long as the first row element made is in its template.
    float rowLength = 0.0f;
    RowLength rowLengthOf;
    float spacing = 0.0f;
    Padding padding;
    // Canvas units beyond each edge of the view whose rows are kept live, so a slow scroll never shows a gap.
    float margin = 100.0f;

    size_t Count() const { return count_; }
    // Rows keep their indexes: those still in view keep their elements and are not bound again.
    void SetCount(size_t count);
    // The data behind the live rows changed: binds each again.
    void RefreshRows();
    void RefreshRow(size_t index);
    // rowLengthOf answers differently now.
    void InvalidateLengths();

    bool IsVertical() const { return vertical || !horizontal; }
    // Content length along the scrolling axis, padding included.
    float ContentLength() const;
    // Where row `index` starts, from the content's top (left) edge.
    float RowOffset(size_t index) const;
    float RowLengthAt(size_t index) const;
    // Brings row `index` to the top (left) edge of the view, or as near as the ends allow.
    void ScrollToRow(size_t index);
    // The end the batches wait for: the bottom of a vertical list, the right end of a horizontal one.
    bool IsAtEnd() const;

    // The element showing row `index`, or null when that row is not live.
    Element* LiveRow(size_t index) const;
    // [first, end) of the live rows.
    std::pair<size_t, size_t> LiveRange() const { return {first_, first_ + live_.size()}; }
    size_t LiveCount() const { return live_.size(); }
    // Row elements in existence, live or waiting for reuse.
    size_t ElementCount() const { return live_.size() + spare_.size(); }
    template <class F>
    void ForEachLiveRow(F&& f) const {
        for (size_t i = 0; i < live_.size(); ++i) f(*live_[i], first_ + i);
    }

    // Makes the live rows those of the view now; the layout stage does it every frame.
    void UpdateRows();
    // The content element, made when there is none.
    Element& Content();

    void Awake() override;

private:
    // [first, end) of the rows that should be live for the view as it is now.
    std::pair<size_t, size_t> WantedRange();
    size_t IndexAt(double offset) const;
    double Offset(size_t index) const;
    float FixedLength();
    void Resize();
    Element& TakeSpare();
    void Release(Element& row, size_t index);
    void Place(Element& row, size_t index);
    void Bind(Element& row, size_t index);
    void TrimSpares();
    void ForgetDestroyedRows();

    enum class Configured { None, Vertical, Horizontal };
    Configured configured_ = Configured::None;
    size_t count_ = 0;
    size_t first_ = 0;
    std::vector<Element*> live_;   // live_[i] shows row first_ + i
    std::vector<Element*> spare_;  // inactive, waiting for reuse
    // Starts of rows when rowLengthOf is given: starts_[i] is where row i starts, starts_[count] the end.
    std::vector<double> starts_;
    bool startsValid_ = false;
    float measuredLength_ = 0.0f;
    float appliedLength_ = -1.0f;
};

}  // namespace host
