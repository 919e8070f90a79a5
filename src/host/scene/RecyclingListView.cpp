#include "host/scene/RecyclingListView.h"

#include <algorithm>
#include <cmath>

#include "host/scene/ComponentProperties.h"
#include "host/scene/Element.h"

namespace host {

namespace {

// Sits on the content so that the frame's layout stage, which runs after every Update has moved the content,
// brings the rows in line with where the content ended up.
class ListRowPlacer final : public LayoutGroup {
public:
    explicit ListRowPlacer(RecyclingListView& list) : list_(list), alive_(list.LifeToken()) {}
    void ApplyLayout() override {
        if (!alive_.expired()) list_.UpdateRows();
    }

private:
    RecyclingListView& list_;
    std::weak_ptr<const void> alive_;
};

// Rows made or bound during the layout stage come after it has passed their groups, so they are placed here.
void LayoutSubtree(Element& element) {
    if (!element.HasLayoutGroupInSubtree()) return;
    for (const auto& child : element.Children()) LayoutSubtree(*child);
    for (LayoutGroup* group : element.LayoutGroups()) group->LayoutIfNeeded();
}

// Spares kept beyond the live rows, for a view that moves by more than a screen at once.
constexpr size_t EXTRA_SPARES = 4;

}  // namespace

Element& RecyclingListView::Content() {
    if (!content) {
        content = &GetElement().AddChild("Content");
    }
    if (!content->GetComponent<ListRowPlacer>()) {
        content->AddComponent<ListRowPlacer>(*this);
        configured_ = Configured::None;
    }
    const Configured axis = IsVertical() ? Configured::Vertical : Configured::Horizontal;
    if (configured_ != axis) {
        // The content hangs from the top (left) edge, so rows added at the end never move the rows in view.
        configured_ = axis;
        RectTransform& r = content->Rect();
        if (IsVertical()) {
            r.anchorMin = {0.0f, 1.0f};
            r.anchorMax = {1.0f, 1.0f};
            r.pivot = {0.5f, 1.0f};
            r.anchoredPosition.y = 0.0f;
            r.sizeDelta.x = 0.0f;
        } else {
            r.anchorMin = {0.0f, 0.0f};
            r.anchorMax = {0.0f, 1.0f};
            r.pivot = {0.0f, 0.5f};
            r.anchoredPosition.x = 0.0f;
            r.sizeDelta.y = 0.0f;
        }
        appliedLength_ = -1.0f;
        measuredLength_ = 0.0f;
    }
    return *content;
}

void RecyclingListView::Awake() { Content(); }

// ---------------------------------------------------------------------------------------------------------------
// Lengths

float RecyclingListView::FixedLength() {
    if (rowLength > 0.0f) return rowLength;
    if (measuredLength_ <= 0.0f && makeRow) {
        // The row template says how long a row is: one element is made for it and kept for reuse.
        Element& row = TakeSpare();
        spare_.push_back(&row);
        const Vector2 size = row.Rect().SizeIn(Content().WorldRect().Size());
        measuredLength_ = IsVertical() ? size.y : size.x;
    }
    return std::max(measuredLength_, 1.0f);
}

float RecyclingListView::RowLengthAt(size_t index) const {
    if (rowLengthOf) return std::max(0.0f, rowLengthOf(index));
    return rowLength > 0.0f ? rowLength : std::max(measuredLength_, 1.0f);
}

double RecyclingListView::Offset(size_t index) const {
    const double start = IsVertical() ? padding.top : padding.left;
    if (rowLengthOf) return startsValid_ && index < starts_.size() ? starts_[index] : start;
    return start + static_cast<double>(index) * (RowLengthAt(0) + spacing);
}

float RecyclingListView::RowOffset(size_t index) const { return static_cast<float>(Offset(index)); }

float RecyclingListView::ContentLength() const {
    const double ends = IsVertical() ? padding.top + padding.bottom : padding.left + padding.right;
    if (count_ == 0) return static_cast<float>(ends);
    // As a layout group stacks them: spacing between rows, none after the last.
    const double end = Offset(count_ - 1) + RowLengthAt(count_ - 1);
    return static_cast<float>(end + (IsVertical() ? padding.bottom : padding.right));
}

size_t RecyclingListView::IndexAt(double offset) const {
    if (count_ == 0) return 0;
    if (rowLengthOf) {
        // The last row whose start is at or before the offset.
        auto it = std::upper_bound(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(count_), offset);
        return it == starts_.begin() ? 0 : static_cast<size_t>(it - starts_.begin()) - 1;
    }
    const double stride = RowLengthAt(0) + spacing;
    const double start = IsVertical() ? padding.top : padding.left;
    if (offset <= start || stride <= 0.0) return 0;
    return std::min(count_ - 1, static_cast<size_t>((offset - start) / stride));
}

void RecyclingListView::InvalidateLengths() {
    startsValid_ = false;
    UpdateRows();
}

void RecyclingListView::Resize() {
    if (rowLengthOf && !startsValid_) {
        starts_.resize(count_ + 1);
        double at = IsVertical() ? padding.top : padding.left;
        for (size_t i = 0; i < count_; ++i) {
            starts_[i] = at;
            at += RowLengthAt(i) + spacing;
        }
        starts_[count_] = at;
        startsValid_ = true;
    } else if (!rowLengthOf && count_ > 0) {
        FixedLength();
    }
    const float length = ContentLength();
    if (length == appliedLength_) return;
    appliedLength_ = length;
    Element& c = Content();
    c.Rect().SetSizeWithCurrentAnchors(IsVertical() ? 1 : 0, length, c.ParentRect().Size());
}

// ---------------------------------------------------------------------------------------------------------------
// Live rows

void RecyclingListView::SetCount(size_t count) {
    if (count == count_ && appliedLength_ >= 0.0f) return;
    count_ = count;
    startsValid_ = false;
    // Rows past the new end go now, so nothing can bind them to an index that no longer exists.
    while (!live_.empty() && first_ + live_.size() > count_) {
        Release(*live_.back(), first_ + live_.size() - 1);
        live_.pop_back();
    }
    if (live_.empty()) first_ = 0;
    UpdateRows();
}

std::pair<size_t, size_t> RecyclingListView::WantedRange() {
    if (count_ == 0 || !makeRow) return {0, 0};
    const Rect view = ViewportRect();
    const Rect box = Content().WorldRect();
    const bool vertical = IsVertical();
    // How far the view's leading edge is into the content.
    const double into = vertical ? static_cast<double>(box.Top()) - view.Top() : static_cast<double>(view.Left()) - box.Left();
    const double viewLength = vertical ? view.height : view.width;
    const double from = std::max(0.0, into - margin);
    const double to = into + viewLength + margin;
    if (to < 0.0) return {0, 0};
    const size_t first = IndexAt(from);
    const size_t last = IndexAt(to);
    return {first, std::min(count_, last + 1)};
}

void RecyclingListView::ForgetDestroyedRows() {
    // A screen that empties the content by destroying its children takes the rows with it: they are made anew.
    auto destroyed = [](const Element* row) { return row->IsDestroyed(); };
    std::erase_if(spare_, destroyed);
    if (std::any_of(live_.begin(), live_.end(), destroyed)) {
        for (size_t i = 0; i < live_.size(); ++i)
            if (!live_[i]->IsDestroyed()) Release(*live_[i], first_ + i);
        live_.clear();
        first_ = 0;
    }
}

void RecyclingListView::UpdateRows() {
    Content();
    ForgetDestroyedRows();
    Resize();
    const auto [first, end] = WantedRange();
    std::vector<Element*> next(end - first, nullptr);
    for (size_t i = 0; i < live_.size(); ++i) {
        const size_t index = first_ + i;
        if (index >= first && index < end) next[index - first] = live_[i];
        else Release(*live_[i], index);
    }
    live_.clear();
    first_ = first;
    for (size_t i = 0; i < next.size(); ++i) {
        if (next[i]) {
            Place(*next[i], first + i);
        } else {
            next[i] = &TakeSpare();
            Bind(*next[i], first + i);
        }
        // Kept up to date row by row: a bind callback that asks the list sees what is live so far.
        live_.push_back(next[i]);
    }
    TrimSpares();
}

void RecyclingListView::RefreshRows() {
    for (size_t i = 0; i < live_.size(); ++i) RefreshRow(first_ + i);
}

void RecyclingListView::RefreshRow(size_t index) {
    Element* row = LiveRow(index);
    if (!row) return;
    if (unbindRow) unbindRow(*row, index);
    Bind(*row, index);
}

Element* RecyclingListView::LiveRow(size_t index) const {
    if (index < first_ || index >= first_ + live_.size()) return nullptr;
    return live_[index - first_];
}

bool RecyclingListView::IsAtEnd() const {
    if (IsVertical()) return VerticalNormalizedPosition() <= 0.0f;
    if (!content) return true;
    if (content->WorldRect().width <= ViewportRect().width) return true;
    return HorizontalNormalizedPosition() >= 1.0f;
}

void RecyclingListView::ScrollToRow(size_t index) {
    Element& c = Content();
    Resize();
    const Rect view = ViewportRect();
    const Rect box = c.WorldRect();
    const bool vertical = IsVertical();
    const double viewLength = vertical ? view.height : view.width;
    const double most = std::max(0.0, static_cast<double>(ContentLength()) - viewLength);
    const double wanted = std::clamp(count_ == 0 ? 0.0 : Offset(std::min(index, count_ - 1)), 0.0, most);
    const double into = vertical ? static_cast<double>(box.Top()) - view.Top() : static_cast<double>(view.Left()) - box.Left();
    const float delta = static_cast<float>(wanted - into);
    MoveContentBy(vertical ? Vector2{0.0f, delta} : Vector2{-delta, 0.0f});
    StopMovement();
    UpdateRows();
}

Element& RecyclingListView::TakeSpare() {
    if (!spare_.empty()) {
        Element* row = spare_.back();
        spare_.pop_back();
        return *row;
    }
    std::unique_ptr<Element> made = makeRow();
    // Inactive until it is bound, so its controllers wake up with an index to show.
    made->SetActive(false);
    return Content().AdoptChild(std::move(made));
}

void RecyclingListView::Release(Element& row, size_t index) {
    if (unbindRow) unbindRow(row, index);
    row.SetActive(false);
    spare_.push_back(&row);
}

void RecyclingListView::Place(Element& row, size_t index) {
    RectTransform& r = row.Rect();
    const float start = static_cast<float>(Offset(index));
    const float length = RowLengthAt(index);
    Vector2 low;
    Vector2 high;
    if (IsVertical()) {
        r.anchorMin = {0.0f, 1.0f};
        r.anchorMax = {1.0f, 1.0f};
        low = {padding.left, -(start + length)};
        high = {-padding.right, -start};
    } else {
        r.anchorMin = {0.0f, 0.0f};
        r.anchorMax = {0.0f, 1.0f};
        low = {start, padding.bottom};
        high = {start + length, -padding.top};
    }
    r.sizeDelta = high - low;
    r.anchoredPosition = low + r.sizeDelta * r.pivot;
}

void RecyclingListView::Bind(Element& row, size_t index) {
    Place(row, index);
    row.SetActive(true);
    if (bindRow) bindRow(row, index);
    LayoutSubtree(row);
}

void RecyclingListView::TrimSpares() {
    const size_t keep = live_.size() + EXTRA_SPARES;
    while (spare_.size() > keep) {
        Element* row = spare_.back();
        spare_.pop_back();
        row->Destroy();
    }
}

void DescribeRecyclingListView(std::vector<BuiltinComponentType>& list) {
    list.push_back({"RecyclingListView", [](Element& e, PropertyReader& p) {
                        auto& c = e.AddComponent<RecyclingListView>();
                        DescribeScrollProperties(p, c);
                        p.Value("rowLength", c.rowLength);
                        p.Value("spacing", c.spacing);
                        p.Pad(c.padding);
                        p.Value("margin", c.margin);
                        p.RowTemplate("itemTemplate", c.makeRow);
                    }});
}

}  // namespace host
