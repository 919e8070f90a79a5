/*
 * Moves a content element behind a viewport by drag, wheel, glide and spring, and adds a variant
 * that settles on whole pages. Drag handlers store the anchors and place the content directly,
 * while Update measures speed during a drag and, after release, applies glide or pull-back.
 * Movement ends in SetContentPosition, which masks switched-off axes and raises onValueChanged.
 * Bounds are measured on world rectangles, and the resulting offsets are added to the content's
 * anchored position. The paged variant replaces the free glide with a target that its own Update
 * approaches. The closing functions register both components and read their properties.
 */
#include "host/scene/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "host/scene/ComponentProperties.h"
#include "host/scene/Element.h"

namespace host {

namespace {
// How far a pull past the end actually moves the content: less and less the further it goes.
float RubberDelta(float overStretch, float viewSize) {
    // A view without size would divide by zero below. Otherwise the result keeps the sign of the
    // pull and stays under viewSize: 100 units past the end of a 600 unit view give about 50.
    if (viewSize <= 0.0f) return 0.0f;
    return (1.0f - 1.0f / (std::abs(overStretch) * 0.55f / viewSize + 1.0f)) * viewSize *
           (overStretch < 0.0f ? -1.0f : 1.0f);
}

// Below this the content is considered at rest (canvas units, and units per second).
constexpr float REST_DISTANCE = 0.5f;
constexpr float REST_SPEED = 1.0f;
// Above this (units per second) a glide carries a row past a finger within a tap's time.
constexpr float GLIDE_SPEED = 60.0f;
}  // namespace

Element& ScrollRect::Viewport() const { return viewport ? *viewport : GetElement(); }

Rect ScrollRect::ViewportRect() const { return Viewport().WorldRect(); }

Vector2 ScrollRect::ContentPosition() const { return content ? content->Rect().anchoredPosition : Vector2{}; }

void ScrollRect::SetContentPosition(Vector2 position) {
    // A switched-off axis keeps its present value, so callers may pass both. Listeners hear only
    // of real changes, because an equal position returns before the notice.
    if (!content) return;
    const Vector2 masked{horizontal ? position.x : content->Rect().anchoredPosition.x,
                         vertical ? position.y : content->Rect().anchoredPosition.y};
    if (masked == content->Rect().anchoredPosition) return;
    content->Rect().anchoredPosition = masked;
    onValueChanged.Invoke(NormalizedPosition());
}

void ScrollRect::MoveContentBy(Vector2 delta) { SetContentPosition(ContentPosition() + delta); }

// On each axis 0 means left or bottom and 1 means right or top. With a view 400 high and content
// 1000 high whose bottom lies 600 below the view's, y is 1. An axis on which the content fits
// stays 0, and a pull past the end gives values outside 0 to 1.
Vector2 ScrollRect::NormalizedPosition() const {
    if (!content) return {};
    const Rect view = ViewportRect();
    const Rect box = content->WorldRect();
    Vector2 result{};
    if (box.width > view.width) result.x = (view.Left() - box.Left()) / (box.width - view.width);
    if (box.height > view.height) result.y = (view.Bottom() - box.Bottom()) / (box.height - view.height);
    return result;
}

// Inverts NormalizedPosition: finds where the content's left and bottom edges should be and moves
// by the difference. An axis on which the content fits is left alone, and the value is not
// clamped. Clearing the speed keeps an earlier glide from carrying the content off the requested
// place.
void ScrollRect::SetNormalizedPosition(Vector2 value) {
    if (!content) return;
    const Rect view = ViewportRect();
    const Rect box = content->WorldRect();
    Vector2 delta{};
    if (box.width > view.width) delta.x = (view.Left() - value.x * (box.width - view.width)) - box.Left();
    if (box.height > view.height) delta.y = (view.Bottom() - value.y * (box.height - view.height)) - box.Bottom();
    MoveContentBy(delta);
    velocity_ = {};
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
    SetNormalizedPosition({HorizontalNormalizedPosition(), value});
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) {
    SetNormalizedPosition({value, VerticalNormalizedPosition()});
}

// Returns the move that would bring the content back into bounds, zero when it is there already.
// Content 30 units right of the view's left edge gives x = -30.
Vector2 ScrollRect::OutOfBoundsOffset() const {
    if (!content) return {};
    const Rect view = ViewportRect();
    const Rect box = content->WorldRect();
    Vector2 offset{};
    if (horizontal) {
        // A narrow content rests at the left; a wide one must cover the view.
        if (box.width <= view.width || box.Left() > view.Left()) offset.x = view.Left() - box.Left();
        else if (box.Right() < view.Right()) offset.x = view.Right() - box.Right();
    }
    if (vertical) {
        // A short content rests at the top.
        if (box.height <= view.height || box.Top() < view.Top()) offset.y = view.Top() - box.Top();
        else if (box.Bottom() > view.Bottom()) offset.y = view.Bottom() - box.Bottom();
    }
    return offset;
}

// A held content never counts as gliding, even though Update keeps measuring its speed. Scene asks
// this on a press to decide whether the touch stops the list instead of tapping a row.
bool ScrollRect::IsGliding() const {
    return !dragging_ && std::hypot(velocity_.x, velocity_.y) > GLIDE_SPEED;
}

bool ScrollRect::WantsDrag(Vector2 direction) const {
    // With both axes on, or both off, any direction is accepted. Otherwise the larger component
    // decides and a tie counts as vertical: (10, 4) suits a horizontal view, while a vertical one
    // declines and Scene goes on to ask its ancestors.
    if (horizontal == vertical) return true;
    const bool mostlyHorizontal = std::abs(direction.x) > std::abs(direction.y);
    return horizontal ? mostlyHorizontal : !mostlyHorizontal;
}

void ScrollRect::OnBeginDrag(const PointerEventData& e) {
    if (!content) return;
    dragging_ = true;
    velocity_ = {};
    pointerStart_ = e.position;
    contentStart_ = ContentPosition();
}

void ScrollRect::OnDrag(const PointerEventData& e) {
    if (!dragging_ || !content) return;
    // Measured from the drag's start rather than from the last event, so the rubber band's
    // reduction does not add up and a finger moving back retraces its path.
    const Vector2 wanted = contentStart_ + (e.position - pointerStart_) * AxisMask();
    SetContentPosition(wanted);
    if (movementType == MovementType::Unrestricted) return;
    // The offset is read from the content's actual place, so the wanted position has to be set
    // first.
    const Vector2 offset = OutOfBoundsOffset();
    if (offset == Vector2{}) return;
    const Rect view = ViewportRect();
    Vector2 position = ContentPosition();
    if (movementType == MovementType::Clamped) {
        position = position + offset;
    } else {
        // Out of bounds by -offset: show only part of that.
        if (offset.x != 0.0f) position.x = position.x + offset.x - RubberDelta(offset.x, view.width);
        // Adding the offset returns the content to its edge, and subtracting the reduced pull lets
        // part of it show. With offset 100 and a view 600 high, about 50 units of gap remain.
        if (offset.y != 0.0f) position.y = position.y + offset.y - RubberDelta(offset.y, view.height);
    }
    SetContentPosition(position);
}

// The speed is kept, since the next Update glides with it.
void ScrollRect::OnEndDrag(const PointerEventData&) { dragging_ = false; }

void ScrollRect::OnScroll(Vector2 delta) {
    if (!content) return;
    // A wheel turned away shows what is above: the content moves down.
    Vector2 step{horizontal ? delta.x : 0.0f, vertical ? -delta.y : 0.0f};
    if (!vertical && horizontal && delta.x == 0.0f) step.x = delta.y;  // plain wheel over a horizontal view
    MoveContentBy(step * scrollSensitivity);
    velocity_ = {};
    // Elastic views are corrected at once here too, so a wheel step does not leave a gap to spring
    // back from.
    if (movementType != MovementType::Unrestricted) MoveContentBy(OutOfBoundsOffset());
}

void ScrollRect::Update(double deltaSeconds) {
    // The drag branch divides by dt, so a zero step must not get through.
    if (!content || deltaSeconds <= 0.0) return;
    const float dt = static_cast<float>(deltaSeconds);
    const Vector2 position = ContentPosition();
    if (dragging_) {
        // The release speed is the recent speed of the finger, smoothed over a few frames.
        if (inertia && hasPrevious_) {
            const Vector2 current = (position - previousPosition_) * (1.0f / dt);
            // The newest speed weighs dt * 10, capped at 1: a frame of 0.02 s blends in 20
            // percent, and one of 0.1 s or longer replaces the old speed entirely.
            velocity_ = velocity_ + (current - velocity_) * std::min(1.0f, dt * 10.0f);
        }
    } else {
        const Vector2 offset = movementType == MovementType::Unrestricted ? Vector2{} : OutOfBoundsOffset();
        Vector2 move{};
        for (int axis = 0; axis < 2; ++axis) {
            float& v = axis == 0 ? velocity_.x : velocity_.y;
            const float off = axis == 0 ? offset.x : offset.y;
            float& m = axis == 0 ? move.x : move.y;
            if (off != 0.0f && movementType == MovementType::Elastic) {
                // Spring back: close most of the gap within `elasticity` seconds.
                const float k = 1.0f - std::exp(-dt / std::max(0.01f, elasticity) * 3.0f);
                // An exponential approach never quite arrives, so the last half unit is closed in
                // one step.
                m = std::abs(off) < REST_DISTANCE ? off : off * k;
                v = 0.0f;
            } else if (off != 0.0f) {
                m = off;
                v = 0.0f;
            } else if (inertia && v != 0.0f) {
                // decelerationRate is the share of speed left after one second, whatever the frame
                // rate: at 0.25, half a second leaves half the speed.
                v *= std::pow(decelerationRate, dt);
                if (std::abs(v) < REST_SPEED) v = 0.0f;
                m = v * dt;
            } else {
                v = 0.0f;
            }
        }
        if (move != Vector2{}) {
            MoveContentBy(move);
            // The offset above was taken before this move, so a glide may just have crossed the
            // edge. Elastic content is left there and springs back from the next frame.
            if (movementType == MovementType::Clamped) MoveContentBy(OutOfBoundsOffset());
        }
    }
    // Recorded in every state, so the first frame of a drag already has a position to measure
    // speed from.
    previousPosition_ = ContentPosition();
    hasPrevious_ = true;
}

// ---------------------------------------------------------------------------------------------------------------

ScrollSnapRect::ScrollSnapRect() {
    // Without inertia a release leaves no speed behind; SetPage's glide does the settling.
    horizontal = true;
    vertical = false;
    inertia = false;
}

int ScrollSnapRect::PageCount() const {
    if (!content) return 0;
    int count = 0;
    for (const auto& child : content->Children())
        if (child->ActiveSelf() && !child->DestroyPending()) ++count;
    return count;
}

// Needs content, which SetPage checks first. With the view's left at 0 and a width of 600, page 2
// wants the content's left edge at -1200.
float ScrollSnapRect::PageContentX(int page) const {
    const Rect view = ViewportRect();
    const Rect box = content->WorldRect();
    // Moving the content by d moves its left edge by d; page p shows when the left edge is p pages left.
    const float wantedLeft = view.Left() - static_cast<float>(page) * view.width;
    return ContentPosition().x + (wantedLeft - box.Left());
}

int ScrollSnapRect::NearestPage() const {
    const int pages = PageCount();
    if (pages == 0) return 0;
    const Rect view = ViewportRect();
    const Rect box = content->WorldRect();
    if (view.width <= 0.0f) return 0;
    // Rounds to the closer page: 850 units scrolled at a width of 600 is 1.42, so page 1, while
    // 900 gives page 2. The clamp covers pulls past either end.
    const int page = static_cast<int>(std::lround((view.Left() - box.Left()) / view.width));
    return std::clamp(page, 0, pages - 1);
}

void ScrollSnapRect::ChangePage(int page) {
    if (page == currentPage_) return;
    // Stored before the notice, so a listener that calls SetPage is compared with the new page.
    currentPage_ = page;
    onPageChanged.Invoke(page);
}

void ScrollSnapRect::SetPage(int page, bool animate) {
    if (!content) return;
    const int pages = PageCount();
    // Without pages the upper bound would be -1, below the lower one, which std::clamp does not
    // allow.
    page = pages == 0 ? 0 : std::clamp(page, 0, pages - 1);
    targetX_ = PageContentX(page);
    if (animate) {
        gliding_ = true;
    } else {
        gliding_ = false;
        SetContentPosition({targetX_, ContentPosition().y});
    }
    // Announced when the glide starts, not when it arrives. Being last, it lets a listener's own
    // SetPage stand.
    ChangePage(page);
}

void ScrollSnapRect::Start() { SetPage(startingPage, false); }

void ScrollSnapRect::OnBeginDrag(const PointerEventData& e) {
    gliding_ = false;
    // Scene begins a drag once the threshold is passed but reports the press position, so the time
    // runs from the threshold and the distance from the first touch.
    dragStartTime_ = time_;
    dragStartX_ = e.position.x;
    ScrollRect::OnBeginDrag(e);
}

void ScrollSnapRect::OnEndDrag(const PointerEventData& e) {
    ScrollRect::OnEndDrag(e);
    const float moved = e.position.x - dragStartX_;
    int page = NearestPage();
    // A leftward flick goes to the next page. SetPage clamps the result, so a flick past the last
    // page glides back to it.
    if (time_ - dragStartTime_ < fastSwipeSeconds && std::abs(moved) >= fastSwipeDistance) {
        // A flick turns one page from where the drag began, whatever the distance covered.
        page = currentPage_ + (moved < 0.0f ? 1 : -1);
    }
    SetPage(page, true);
}

void ScrollSnapRect::Update(double deltaSeconds) {
    time_ += deltaSeconds;
    if (!content) return;
    if (gliding_ && !dragging_) {
        const float x = ContentPosition().x;
        // The cap keeps a long frame from overshooting the target.
        const float k = std::min(1.0f, static_cast<float>(deltaSeconds) * snapSpeed);
        // Landing exactly on the target within a quarter unit is what lets the comparison below
        // end the glide.
        const float next = std::abs(targetX_ - x) < 0.25f ? targetX_ : x + (targetX_ - x) * k;
        SetContentPosition({next, ContentPosition().y});
        if (next == targetX_) gliding_ = false;
        return;
    }
    if (!dragging_) return;
    ScrollRect::Update(deltaSeconds);
}

void DescribeScrollProperties(PropertyReader& p, ScrollRect& s) {
    p.Ref("content", s.content);
    p.Ref("viewport", s.viewport);
    p.Value("horizontal", s.horizontal);
    p.Value("vertical", s.vertical);
    p.Enum<MovementType>("movementType", s.movementType,
                         {{"Unrestricted", MovementType::Unrestricted},
                          {"Elastic", MovementType::Elastic},
                          {"Clamped", MovementType::Clamped}});
    p.Value("elasticity", s.elasticity);
    p.Value("inertia", s.inertia);
    p.Value("decelerationRate", s.decelerationRate);
    p.Value("scrollSensitivity", s.scrollSensitivity);
    p.Value("mask", s.mask);
}

// Each entry adds its component first and then reads into it, so properties are applied after the
// constructor's settings.
void DescribeScrollRects(std::vector<BuiltinComponentType>& list) {
    list.push_back({"ScrollRect", [](Element& e, PropertyReader& p) {
                        DescribeScrollProperties(p, e.AddComponent<ScrollRect>());
                    }});
    list.push_back({"ScrollSnapRect", [](Element& e, PropertyReader& p) {
                        auto& c = e.AddComponent<ScrollSnapRect>();
                        DescribeScrollProperties(p, c);
                        p.Value("startingPage", c.startingPage);
                        p.Value("fastSwipeSeconds", c.fastSwipeSeconds);
                        p.Value("fastSwipeDistance", c.fastSwipeDistance);
                        p.Value("snapSpeed", c.snapSpeed);
                    }});
}

}  // namespace host
