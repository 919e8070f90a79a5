#include "host/scene/Scene.h"

#include <algorithm>
#include <cmath>

#include "host/scene/Behaviour.h"
#include "host/scene/CanvasGroup.h"
#include "host/scene/InputField.h"
#include "host/scene/LayoutGroup.h"
#include "host/scene/ScrollRect.h"

namespace host {

namespace {
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

// A handler counts when it is not a behaviour, or an enabled and active one.
bool HandlerUsable(const Component& c) {
    const auto* b = dynamic_cast<const Behaviour*>(&c);
    return !b || b->IsActiveAndEnabled();
}

// The nearest element from `from` upwards with a usable component of interface I.
template <class I>
std::pair<Element*, I*> FindHandler(Element* from) {
    for (Element* e = from; e; e = e->Parent()) {
        for (const auto& c : e->Components()) {
            if (auto* handler = dynamic_cast<I*>(c.get()); handler && HandlerUsable(*c)) return {e, handler};
        }
    }
    return {nullptr, nullptr};
}

// The nearest drag handler from `from` upwards that wants a drag in this direction, or else the nearest one.
std::pair<Element*, IDragHandler*> FindDragHandler(Element* from, Vector2 direction) {
    std::pair<Element*, IDragHandler*> nearest{nullptr, nullptr};
    for (Element* e = from; e; e = e->Parent()) {
        for (const auto& c : e->Components()) {
            auto* handler = dynamic_cast<IDragHandler*>(c.get());
            if (!handler || !HandlerUsable(*c)) continue;
            if (handler->WantsDrag(direction)) return {e, handler};
            if (!nearest.second) nearest = {e, handler};
        }
    }
    return nearest;
}

// Looks the handler up again by element: the component may be gone while the touch was held.
template <class I>
I* HandlerOn(Element* e) {
    if (!e) return nullptr;
    for (const auto& c : e->Components())
        if (auto* handler = dynamic_cast<I*>(c.get()); handler && HandlerUsable(*c)) return handler;
    return nullptr;
}
}  // namespace

Scene::Scene(int screenWidthPixels, int screenHeightPixels, float dpi)
    : screenWidth_(std::max(1, screenWidthPixels)),
      screenHeight_(std::max(1, screenHeightPixels)),
      dpi_(dpi > 0.0f ? dpi : DEFAULT_DPI),
      root_(std::make_unique<Element>("Canvas")) {
    root_->Rect().Stretch();
    root_->SetSceneRecursive(this);
}

Scene::~Scene() {
    destroyingAll_ = true;
    // Screens save their state in OnDestroy, so the tree goes through the same path as any destruction.
    while (root_->ChildCount() > 0) DestroyNow(root_->Child(root_->ChildCount() - 1));
    for (Behaviour* b : root_->Behaviours()) Retire(*b);
}

void Scene::SetScreenSize(int widthPixels, int heightPixels) {
    screenWidth_ = std::max(1, widthPixels);
    screenHeight_ = std::max(1, heightPixels);
}

Vector2 Scene::PixelsToCanvas(Vector2 windowPixels) const {
    const float scale = CanvasScale();
    return {windowPixels.x * scale, CanvasHeight() - windowPixels.y * scale};
}

float Scene::DragThresholdPixels() const { return std::round(DRAG_THRESHOLD_DP * dpi_ / DEFAULT_DPI); }

void Scene::Unregister(Behaviour& b) { live_.erase(&b); }

void Scene::ForgetSubtree(Element& element) {
    auto inside = [&element](const Element* e) { return e && (e == &element || e->IsDescendantOf(element)); };
    std::vector<Behaviour*> behaviours;
    CollectAll(element, behaviours);
    for (Behaviour* b : behaviours) live_.erase(b);
    if (focused_ && inside(&focused_->GetElement())) focused_ = nullptr;
    if (inside(pressTarget_)) pressTarget_ = nullptr;
    if (inside(dragTarget_)) {
        dragTarget_ = nullptr;
        dragging_ = false;
    }
    std::erase_if(pendingDestroy_, inside);
}

void Scene::CollectAll(Element& element, std::vector<Behaviour*>& out) const {
    out.insert(out.end(), element.Behaviours().begin(), element.Behaviours().end());
    for (const auto& child : element.Children())
        if (child->HasBehaviourInSubtree()) CollectAll(*child, out);
}

// ---------------------------------------------------------------------------------------------------------------
// Update

void Scene::CollectBehaviours(Element& element, std::vector<Behaviour*>& out) const {
    if (!element.ActiveSelf() || element.DestroyPending()) return;
    for (Behaviour* b : element.Behaviours())
        if (b->Enabled()) out.push_back(b);
    // Rows and labels mostly hold none, and then there is nothing below them to run.
    for (const auto& child : element.Children())
        if (child->HasBehaviourInSubtree()) CollectBehaviours(*child, out);
}

void Scene::Update(double deltaSeconds) {
    std::vector<Behaviour*> behaviours;
    CollectBehaviours(*root_, behaviours);
    // Anything may be switched off, moved out or destroyed by an earlier call, so each is checked again.
    for (Behaviour* b : behaviours) {
        if (IsLive(b) && !b->started_ && b->IsActiveAndEnabled()) {
            b->started_ = true;
            b->Start();
        }
    }
    for (Behaviour* b : behaviours) {
        if (IsLive(b) && b->started_ && b->IsActiveAndEnabled()) b->Update(deltaSeconds);
    }
}

void Scene::NotifyPause(bool paused) {
    std::vector<Behaviour*> behaviours;
    CollectBehaviours(*root_, behaviours);
    for (Behaviour* b : behaviours)
        if (IsLive(b) && b->IsActiveAndEnabled()) b->OnApplicationPause(paused);
}

void Scene::NotifyQuit() {
    std::vector<Behaviour*> behaviours;
    CollectBehaviours(*root_, behaviours);
    for (Behaviour* b : behaviours)
        if (IsLive(b) && b->IsActiveAndEnabled()) b->OnApplicationQuit();
}

// ---------------------------------------------------------------------------------------------------------------
// Layout

void Scene::Layout() {
    if (root_->HasLayoutGroupInSubtree()) LayoutRecursive(*root_);
}

void Scene::LayoutRecursive(Element& element) {
    if (!element.ActiveSelf() || element.DestroyPending()) return;
    // Inner groups first, so an outer list sees the sizes its children just got. Subtrees without a group
    // (the rows of a long list, mostly) have nothing to place.
    for (const auto& child : element.Children())
        if (child->HasLayoutGroupInSubtree()) LayoutRecursive(*child);
    for (LayoutGroup* group : element.LayoutGroups()) group->LayoutIfNeeded();
}

// ---------------------------------------------------------------------------------------------------------------
// Destruction

void Scene::QueueDestroy(Element& element) { pendingDestroy_.push_back(&element); }

void Scene::EndFrame() {
    // OnDestroy may destroy more; those go in the same frame. Every pointer in the list is alive: a subtree
    // that leaves the scene takes its entries with it (ForgetSubtree).
    while (!pendingDestroy_.empty()) {
        Element* target = pendingDestroy_.front();
        for (Element* e = target->Parent(); e; e = e->Parent())
            if (e->DestroyPending()) target = e;
        DestroyNow(*target);
    }
}

void Scene::Retire(Behaviour& b) {
    if (b.enabledNotified_) {
        b.enabledNotified_ = false;
        b.OnDisable();
    }
    if (b.awoken_ && !b.destroyed_) {
        b.destroyed_ = true;
        b.OnDestroy();
    }
    b.destroyed_ = true;
    b.StopAllRoutines();
}

void Scene::DestroyNow(Element& element) {
    element.destroyPending_ = true;
    std::vector<Behaviour*> behaviours;
    CollectAll(element, behaviours);
    if (element.ActiveInHierarchy()) element.NotifyEnabledRecursive(false);
    // Children before their parents, as the tree is torn down from the leaves.
    for (auto it = behaviours.rbegin(); it != behaviours.rend(); ++it)
        if (IsLive(*it)) Retire(**it);
    // OnDestroy may have moved the element out of the scene already; then its new owner has it.
    if (element.GetScene() != this || !element.Parent()) {
        std::erase(pendingDestroy_, &element);
        return;
    }
    auto owned = element.Detach();
    owned.reset();
}

// ---------------------------------------------------------------------------------------------------------------
// Hit testing

Scene::Hit Scene::HitTestDetailed(Vector2 point) const {
    Hit hit;
    HitRecursive(*root_, CanvasRect(), point, false, nullptr, hit);
    return hit;
}

Element* Scene::HitTest(Vector2 point) const {
    const Hit hit = HitTestDetailed(point);
    return hit.blocked ? nullptr : hit.element;
}

bool Scene::HitRecursive(const Element& element, const Rect& rect, Vector2 point, bool blocked, const Rect* clip,
                         Hit& hit) const {
    if (!element.ActiveSelf() || element.DestroyPending()) return false;
    if (const auto* group = element.GetComponent<CanvasGroup>(); group && !group->interactable) blocked = true;
    Rect childClip;
    const Rect* clipForChildren = clip;
    if (const auto* scroll = element.GetComponent<ScrollRect>(); scroll && scroll->mask && scroll->Enabled()) {
        childClip = clip ? clip->Intersect(scroll->ViewportRect()) : scroll->ViewportRect();
        clipForChildren = &childClip;
    }
    // Later children are drawn on top, so they are asked first; children are drawn over their parent.
    for (size_t i = element.ChildCount(); i-- > 0;) {
        const Element& child = element.Child(i);
        if (HitRecursive(child, child.Rect().RectIn(rect), point, blocked, clipForChildren, hit)) return true;
    }
    if (!rect.Contains(point) || (clip && !clip->Contains(point))) return false;
    for (const auto& c : element.Components()) {
        if (c->IsRaycastTarget() && HandlerUsable(*c)) {
            hit.element = const_cast<Element*>(&element);
            hit.blocked = blocked;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Input

void Scene::SetFocus(InputField* field) {
    if (field == focused_) return;
    InputField* previous = focused_;
    focused_ = field;
    if (previous && IsLive(previous)) previous->onEndEdit.Invoke(previous->GetText());
    if (focused_ && focused_->textComponent) focused_->RefreshDisplay();
}

void Scene::SetTouch(TouchPhase phase, Vector2 windowPixels) {
    // A touch that began this frame stays "began" for the frame, so code polling once per frame sees it.
    if (!(touch_.phase == TouchPhase::Began && phase == TouchPhase::Moved)) touch_.phase = phase;
    touch_.pixels = {windowPixels.x, static_cast<float>(screenHeight_) - windowPixels.y};
    touch_.canvas = PixelsToCanvas(windowPixels);
}

void Scene::DispatchInput(std::span<const InputEvent> events) {
    backPressed_ = false;
    if (touch_.phase == TouchPhase::Ended) touch_.phase = TouchPhase::None;
    if (touch_.phase == TouchPhase::Began || touch_.phase == TouchPhase::Moved) touch_.phase = TouchPhase::Stationary;
    for (const InputEvent& event : events) {
        std::visit(Overloaded{
                       [this](const input::PointerDown& e) { PointerDown(e.pixels); },
                       [this](const input::PointerMove& e) { PointerMove(e.pixels); },
                       [this](const input::PointerUp& e) { PointerUp(e.pixels); },
                       [this](const input::Back&) { backPressed_ = true; },
                       [this](const input::TextInput& e) {
                           if (focused_ && IsLive(focused_) && focused_->IsActiveAndEnabled()) focused_->Type(e.utf8);
                       },
                       [this](const input::Key& e) {
                           if (focused_ && IsLive(focused_) && focused_->IsActiveAndEnabled()) focused_->HandleKey(e.code);
                       },
                       [this](const input::Wheel& e) { Wheel(e); },
                   },
                   event);
    }
}

void Scene::PointerDown(Vector2 windowPixels) {
    if (pressActive_) PointerUp(windowPixels);  // a lost release
    SetTouch(TouchPhase::Began, windowPixels);
    pressActive_ = true;
    dragging_ = false;
    dragTarget_ = nullptr;
    pressPixels_ = windowPixels;
    const Vector2 canvas = PixelsToCanvas(windowPixels);
    lastCanvas_ = canvas;
    pointer_ = PointerEventData{canvas, canvas, {}, nullptr};

    const Hit hit = HitTestDetailed(canvas);
    pressTarget_ = hit.blocked ? nullptr : hit.element;
    pointer_.pressed = pressTarget_;
    // A touch on a gliding list stops it, and is not a tap on whichever row glided under the finger (with
    // recycled rows, the element pressed may show another entry by the time the finger lifts).
    pressStoppedGlide_ = false;
    for (Element* e = pressTarget_; e; e = e->Parent()) {
        for (const auto& c : e->Components()) {
            auto* scroll = dynamic_cast<ScrollRect*>(c.get());
            if (scroll && scroll->IsActiveAndEnabled() && scroll->IsGliding()) {
                scroll->StopMovement();
                pressStoppedGlide_ = true;
            }
        }
    }
    // A tap anywhere but on the focused field ends its editing.
    if (focused_ && (!pressTarget_ || &focused_->GetElement() != pressTarget_)) SetFocus(nullptr);
    if (auto [e, handler] = FindHandler<IPointerDownHandler>(pressTarget_); handler) handler->OnPointerDown(pointer_);
}

void Scene::PointerMove(Vector2 windowPixels) {
    SetTouch(TouchPhase::Moved, windowPixels);
    if (!pressActive_) return;
    const Vector2 canvas = PixelsToCanvas(windowPixels);
    pointer_.delta = canvas - lastCanvas_;
    pointer_.position = canvas;
    lastCanvas_ = canvas;
    if (!dragging_ && pressTarget_) {
        const Vector2 moved = windowPixels - pressPixels_;
        if (std::hypot(moved.x, moved.y) >= DragThresholdPixels()) {
            auto [e, handler] = FindDragHandler(pressTarget_, {moved.x, -moved.y});
            if (handler) {
                dragging_ = true;
                dragTarget_ = e;
                // The drag starts from where the touch began, so no movement is lost to the threshold.
                PointerEventData begin = pointer_;
                begin.position = pointer_.pressPosition;
                begin.delta = {};
                handler->OnBeginDrag(begin);
            } else {
                // Moving past the threshold still turns a tap into a non-tap.
                dragging_ = true;
                dragTarget_ = nullptr;
            }
        }
    }
    if (dragging_ && dragTarget_) {
        if (auto* handler = HandlerOn<IDragHandler>(dragTarget_)) handler->OnDrag(pointer_);
    }
}

void Scene::PointerUp(Vector2 windowPixels) {
    SetTouch(TouchPhase::Ended, windowPixels);
    if (!pressActive_) return;
    pressActive_ = false;
    const Vector2 canvas = PixelsToCanvas(windowPixels);
    pointer_.delta = canvas - lastCanvas_;
    pointer_.position = canvas;
    Element* pressed = pressTarget_;
    pressTarget_ = nullptr;
    if (dragging_) {
        dragging_ = false;
        Element* target = std::exchange(dragTarget_, nullptr);
        if (auto* handler = HandlerOn<IDragHandler>(target)) handler->OnEndDrag(pointer_);
    }
    else if (pressed) {
        if (auto [e, handler] = FindHandler<IPointerDownHandler>(pressed); handler) handler->OnPointerUp(pointer_);
        // A tap: released over the element that would take the click, and not blocked meanwhile.
        auto [clickElement, clickHandler] = FindHandler<IPointerClickHandler>(pressed);
        const Hit hit = HitTestDetailed(canvas);
        if (clickHandler && !pressStoppedGlide_ && !hit.blocked && hit.element &&
            (hit.element == clickElement || hit.element->IsDescendantOf(*clickElement))) {
            clickHandler->OnPointerClick(pointer_);
        }
        return;
    }
    if (pressed) {
        if (auto [e, handler] = FindHandler<IPointerDownHandler>(pressed); handler) handler->OnPointerUp(pointer_);
    }
}

void Scene::Wheel(const input::Wheel& wheel) {
    const Hit hit = HitTestDetailed(PixelsToCanvas(wheel.pixels));
    if (hit.blocked) return;
    if (auto [e, handler] = FindHandler<IScrollHandler>(hit.element); handler) handler->OnScroll(wheel.delta);
}

}  // namespace host
