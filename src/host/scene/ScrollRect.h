#pragma once

#include "host/scene/Behaviour.h"
#include "host/scene/Event.h"
#include "host/scene/Geometry.h"
#include "host/scene/Input.h"

namespace host {

enum class MovementType {
    Unrestricted,  // the content may leave the view
    Elastic,       // it may be pulled past its ends and springs back
    Clamped,       // it stops at its ends
};

// A view over a larger content element: drag (with inertia after release), wheel, and a normalized position.
// The content is `content`, moved by its anchoredPosition; the visible region is `viewport` (this element
// when null), which painters clip to when `mask` is set.
class ScrollRect : public Behaviour, public IDragHandler, public IScrollHandler {
public:
    Element* content = nullptr;
    Element* viewport = nullptr;
    bool horizontal = false;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;          // seconds to spring back, roughly
    bool inertia = true;
    float decelerationRate = 0.135f;  // fraction of the speed left after one second
    float scrollSensitivity = 30.0f;  // canvas units per wheel step
    bool mask = true;
    // Fired with the normalized position whenever the content moves.
    Event<Vector2> onValueChanged;

    // 0 to 1 per axis. Vertical: 1 = top, 0 = bottom; horizontal: 0 = left, 1 = right. A content not longer
    // than the view counts as 0 on that axis (at its bottom, or at its left).
    Vector2 NormalizedPosition() const;
    void SetNormalizedPosition(Vector2 value);
    float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
    void SetVerticalNormalizedPosition(float value);
    float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float value);

    Vector2 Velocity() const { return velocity_; }
    void SetVelocity(Vector2 velocity) { velocity_ = velocity; }
    void StopMovement() { velocity_ = {}; }
    bool IsDragging() const { return dragging_; }
    // Moving on by inertia after a release, fast enough that a row under a finger would not stay under it.
    bool IsGliding() const;

    Element& Viewport() const;
    // The region painters clip the content to, in canvas units.
    Rect ViewportRect() const;

    bool IsRaycastTarget() const override { return true; }
    // A view that scrolls along one axis only takes drags that run mostly along it.
    bool WantsDrag(Vector2 direction) const override;
    void Update(double deltaSeconds) override;
    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData& e) override;
    void OnScroll(Vector2 delta) override;

protected:
    // How far the content must move to be back within its bounds (zero when it is).
    Vector2 OutOfBoundsOffset() const;
    void MoveContentBy(Vector2 delta);
    Vector2 ContentPosition() const;
    void SetContentPosition(Vector2 position);
    Vector2 AxisMask() const { return {horizontal ? 1.0f : 0.0f, vertical ? 1.0f : 0.0f}; }

    bool dragging_ = false;
    Vector2 velocity_{};

private:
    Vector2 pointerStart_{};
    Vector2 contentStart_{};
    Vector2 previousPosition_{};
    bool hasPrevious_ = false;
};

// A horizontal ScrollRect that comes to rest on whole pages: one page per active child of the content, each as
// wide as the view. A quick swipe turns one page; a slow drag settles on the nearest page.
class ScrollSnapRect : public ScrollRect {
public:
    int startingPage = 0;
    float fastSwipeSeconds = 0.3f;   // a release within this time of the press...
    float fastSwipeDistance = 50.0f; // ...after moving this far (canvas units) turns a page
    float snapSpeed = 10.0f;         // how fast it glides to the page (1/s)
    Event<int> onPageChanged;

    ScrollSnapRect();
    int CurrentPage() const { return currentPage_; }
    int PageCount() const;
    // Clamped to the pages there are; animate = glide there, else jump.
    void SetPage(int page, bool animate = true);
    void NextPage() { SetPage(currentPage_ + 1); }
    void PreviousPage() { SetPage(currentPage_ - 1); }

    void Start() override;
    void Update(double deltaSeconds) override;
    void OnBeginDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData& e) override;

private:
    float PageContentX(int page) const;  // content position.x that shows `page`
    int NearestPage() const;
    void ChangePage(int page);

    int currentPage_ = 0;
    bool gliding_ = false;
    float targetX_ = 0.0f;
    double time_ = 0.0;
    double dragStartTime_ = 0.0;
    float dragStartX_ = 0.0f;
};

}  // namespace host
