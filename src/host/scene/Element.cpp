/*
 * Keeps the element tree and drives the lifecycle of the behaviours on it. Changes of parent,
 * activity or scene go through a few private helpers: CountUp keeps the subtree totals,
 * ChildrenChanged marks the layout groups dirty, SetSceneRecursive spreads the scene pointer, and
 * NotifyEnabledRecursive sends Awake, OnEnable and OnDisable. Tree links and counts are brought up
 * to date before an arriving subtree is woken, while a leaving subtree is told first, when it
 * still has its parent and scene. Lifecycle calls may change the tree, so state is checked again
 * after them.
 */
#include "host/scene/Element.h"

#include <algorithm>
#include <stdexcept>

#include "host/scene/Behaviour.h"
#include "host/scene/LayoutGroup.h"
#include "host/scene/Scene.h"

namespace host {

Scene* Component::GetScene() const { return element_ ? element_->GetScene() : nullptr; }

Element::Element(std::string name) : name_(std::move(name)) {}

Element::~Element() = default;

bool Element::ActiveInHierarchy() const {
    for (const Element* e = this; e; e = e->parent_)
        if (!e->activeSelf_) return false;
    return true;
}

// Activity in the hierarchy is read before the flag changes, because RefreshActive needs the old
// state to tell whether anything really changed. Under an inactive parent the flag flips but no
// behaviour is told.
void Element::SetActive(bool active) {
    if (activeSelf_ == active) return;
    const bool wasActive = scene_ && ActiveInHierarchy();
    activeSelf_ = active;
    if (parent_) parent_->ChildrenChanged();
    RefreshActive(wasActive);
}

void Element::ChildrenChanged() {
    for (LayoutGroup* group : layoutGroups_) group->SetLayoutDirty();
}

void Element::CountUp(Element* from, SubtreeCounts counts, Count how) {
    // An empty subtree changes no total, so the walk to the root is skipped.
    if (counts.behaviours == 0 && counts.layoutGroups == 0) return;
    const std::ptrdiff_t sign = how == Count::Add ? 1 : -1;
    // The whole chain is adjusted by the same amount: a subtree with 3 behaviours adds 3 to its
    // new parent and to each ancestor above it, and takes 3 away when it leaves.
    for (Element* e = from; e; e = e->parent_) {
        e->inSubtree_.behaviours += sign * counts.behaviours;
        e->inSubtree_.layoutGroups += sign * counts.layoutGroups;
    }
}

void Element::RefreshActive(bool wasActive) {
    const bool nowActive = scene_ && ActiveInHierarchy();
    if (wasActive != nowActive) NotifyEnabledRecursive(nowActive);
}

// Indexes rather than iterators: Awake and OnEnable may add components and children while this runs.
void Element::NotifyEnabledRecursive(bool active) {
    if (active) {
        // An inactive element stops the walk, so its descendants stay asleep until it is switched
        // on itself. The scene is tested too, since an earlier callback may have taken this
        // element out.
        if (!activeSelf_ || !scene_) return;
        for (size_t i = 0; i < behaviours_.size(); ++i) {
            Behaviour* b = behaviours_[i];
            if (b->destroyed_) continue;
            if (!b->awoken_) {
                // Set before the call, so that a nested walk started from inside Awake doesn't
                // wake the behaviour twice.
                b->awoken_ = true;
                b->Awake();
            }
            // Awake may have switched things off again.
            if (b->enabled_ && !b->enabledNotified_ && scene_ && ActiveInHierarchy()) {
                b->enabledNotified_ = true;
                b->OnEnable();
            }
        }
        // Children come after the element's own behaviours. The size is read again on each pass,
        // so children appended by a callback are visited too; enabledNotified_ keeps them from
        // getting OnEnable twice.
        for (size_t i = 0; i < children_.size(); ++i)
            if (children_[i]->HasBehaviourInSubtree()) children_[i]->NotifyEnabledRecursive(true);
    } else {
        // No activity test is needed here: enabledNotified_ records who got OnEnable, and exactly
        // those get OnDisable. It is cleared before the call so a nested walk can't repeat it.
        for (size_t i = 0; i < behaviours_.size(); ++i) {
            Behaviour* b = behaviours_[i];
            if (b->enabledNotified_) {
                b->enabledNotified_ = false;
                b->OnDisable();
            }
        }
        for (size_t i = 0; i < children_.size(); ++i)
            if (children_[i]->HasBehaviourInSubtree()) children_[i]->NotifyEnabledRecursive(false);
    }
}

Rect Element::ParentRect() const {
    if (!parent_) return scene_ ? scene_->CanvasRect() : host::Rect{0, 0, Scene::CANVAS_WIDTH, Scene::CANVAS_WIDTH};
    return parent_->WorldRect();
}

// Nothing is cached: each call climbs to the root and applies the RectTransforms on the way back
// down.
Rect Element::WorldRect() const {
    // The root is the canvas itself, whatever its RectTransform says.
    if (!parent_) return scene_ ? scene_->CanvasRect() : rect_.RectIn(ParentRect());
    return rect_.RectIn(parent_->WorldRect());
}

Element& Element::AddChild(std::string name) { return AdoptChild(std::make_unique<Element>(std::move(name))); }

// Passing null only clears the pointers; Detach has the scene forget the subtree beforehand.
void Element::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    if (scene)
        for (Behaviour* b : behaviours_) scene->Register(*b);
    for (auto& child : children_) child->SetSceneRecursive(scene);
}

// Throws on null, on an element that still has a parent, and on a cycle. The index is clamped to
// the child count, so the default SIZE_MAX appends.
Element& Element::AdoptChild(std::unique_ptr<Element> child, size_t index) {
    if (!child) throw std::invalid_argument("AdoptChild: null element");
    if (child->parent_) throw std::logic_error("AdoptChild: \"" + child->name_ + "\" still has a parent; use SetParent");
    if (IsDescendantOf(*child) || child.get() == this)
        throw std::logic_error("AdoptChild: \"" + child->name_ + "\" cannot become its own descendant");
    Element& ref = *child;
    ref.parent_ = this;
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(std::min(index, children_.size())),
                     std::move(child));
    CountUp(this, ref.inSubtree_, Count::Add);
    ChildrenChanged();
    if (scene_) {
        // The whole subtree gets its scene before the first Awake, so a behaviour can already
        // reach the scene from any element that arrived with it.
        ref.SetSceneRecursive(scene_);
        if (ref.ActiveInHierarchy()) ref.NotifyEnabledRecursive(true);
    }
    return ref;
}

std::unique_ptr<Element> Element::Detach() {
    if (!parent_) throw std::logic_error("Detach: \"" + name_ + "\" has no parent");
    if (scene_) {
        // OnDisable runs while the element still has its parent and scene, so handlers can look
        // both up.
        if (ActiveInHierarchy()) NotifyEnabledRecursive(false);
        // OnDisable may have detached or moved us already.
        if (scene_) scene_->ForgetSubtree(*this);
        SetSceneRecursive(nullptr);
    }
    if (!parent_) throw std::logic_error("Detach: \"" + name_ + "\" was detached while leaving its scene");
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
    // Ownership is moved out before the erase; erasing the slot while it still held the pointer
    // would delete this element in the middle of its own method.
    std::unique_ptr<Element> self = std::move(*it);
    siblings.erase(it);
    parent_->ChildrenChanged();
    // The counts come off the old ancestors while parent_ still leads to them.
    CountUp(parent_, inSubtree_, Count::Remove);
    parent_ = nullptr;
    return self;
}

// Under the same parent this only moves the element to the end. Between scenes, or with either
// side outside one, it is a full Detach and AdoptChild with their lifecycle calls.
void Element::SetParent(Element& newParent) {
    if (&newParent == parent_) {
        SetAsLastSibling();
        return;
    }
    if (&newParent == this || newParent.IsDescendantOf(*this))
        throw std::logic_error("SetParent: \"" + name_ + "\" cannot move below itself");
    if (!parent_) throw std::logic_error("SetParent: \"" + name_ + "\" has no parent; use AdoptChild");
    if (scene_ && scene_ == newParent.scene_) {
        // A move within one scene: only a change of active-in-hierarchy is a lifecycle event.
        const bool wasActive = ActiveInHierarchy();
        auto& siblings = parent_->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
        std::unique_ptr<Element> self = std::move(*it);
        siblings.erase(it);
        parent_->ChildrenChanged();
        CountUp(parent_, inSubtree_, Count::Remove);
        // Must be set before RefreshActive, which finds the new activity by walking up parent_.
        // Moving from an active parent to an inactive one thus sends OnDisable, and between two
        // active ones nothing.
        parent_ = &newParent;
        newParent.children_.push_back(std::move(self));
        newParent.ChildrenChanged();
        CountUp(&newParent, inSubtree_, Count::Add);
        RefreshActive(wasActive);
        return;
    }
    newParent.AdoptChild(Detach());
}

size_t Element::SiblingIndex() const {
    if (!parent_) return 0;
    const auto& siblings = parent_->children_;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return i;
    return 0;
}

void Element::SetSiblingIndex(size_t index) {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    const size_t from = SiblingIndex();
    // The list holds at least this element, so the subtraction can't wrap.
    index = std::min(index, siblings.size() - 1);
    if (from == index) return;
    auto self = std::move(siblings[from]);
    // The index counts positions after the removal: moving A to 1 in A, B, C leaves B, C and then
    // gives B, A, C.
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(from));
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
    parent_->ChildrenChanged();
}

bool Element::IsDescendantOf(const Element& ancestor) const {
    for (const Element* e = parent_; e; e = e->parent_)
        if (e == &ancestor) return true;
    return false;
}

Element* Element::FindChild(std::string_view name) const {
    for (const auto& child : children_)
        if (child->name_ == name) return child.get();
    return nullptr;
}

// Takes one step per pass. "../Body" goes to the parent and then to its child Body. Empty steps
// are skipped, so "a//b" and "a/" work like "a/b" and "a". Going above the root gives null.
Element* Element::Find(std::string_view path) const {
    const Element* current = this;
    while (current) {
        if (path.empty()) return const_cast<Element*>(current);
        const size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        if (step == "..") {
            current = current->parent_;
        } else if (!step.empty() && step != ".") {
            current = current->FindChild(step);
        }
        if (slash == std::string_view::npos) return const_cast<Element*>(current);
        path.remove_prefix(slash + 1);
    }
    return nullptr;
}

// The ancestor's own name is left out. Without an ancestor, Body below Main below the canvas gives
// "Main/Body", while the canvas itself gives its own name.
std::string Element::PathFrom(const Element* ancestor) const {
    std::string path = name_;
    for (const Element* e = parent_; e && e != ancestor; e = e->parent_) {
        if (!e->parent_ && !ancestor) break;  // leave out the canvas itself
        path = e->name_ + "/" + path;
    }
    return path;
}

// The element takes ownership and sorts the component into the typed lists. In an active hierarchy
// Awake and OnEnable run before this returns; otherwise they wait for NotifyEnabledRecursive.
Component& Element::AttachComponent(std::unique_ptr<Component> component) {
    if (!component) throw std::invalid_argument("AttachComponent: null component");
    Component& ref = *component;
    ref.element_ = this;
    components_.push_back(std::move(component));
    if (auto* group = dynamic_cast<LayoutGroup*>(&ref)) {
        layoutGroups_.push_back(group);
        CountUp(this, {.layoutGroups = 1}, Count::Add);
    }
    auto* b = dynamic_cast<Behaviour*>(&ref);
    if (b) {
        behaviours_.push_back(b);
        CountUp(this, {.behaviours = 1}, Count::Add);
    }
    if (b && scene_) {
        scene_->Register(*b);
        if (ActiveInHierarchy()) {
            b->awoken_ = true;
            b->Awake();
            // Checked again because Awake may have disabled the behaviour, hidden or detached the
            // element, or already caused OnEnable through a nested walk.
            if (b->enabled_ && !b->enabledNotified_ && scene_ && ActiveInHierarchy()) {
                b->enabledNotified_ = true;
                b->OnEnable();
            }
        }
    }
    return ref;
}

// A second call does nothing. Inside a scene the element is only marked and queued, so pointers to
// it stay valid for the rest of the frame.
void Element::Destroy() {
    if (destroyPending_) return;
    if (scene_) {
        if (!parent_) throw std::logic_error("Destroy: the canvas is destroyed with its scene");
        destroyPending_ = true;
        parent_->ChildrenChanged();
        scene_->QueueDestroy(*this);
        return;
    }
    // Outside a scene nothing can be running over it.
    if (parent_) {
        auto self = Detach();
        // This deletes the object the method runs on, so no member may be touched afterwards.
        self.reset();
    } else {
        // Without a parent the element belongs to the caller, so it is only marked.
        destroyPending_ = true;
    }
}

bool Element::IsDestroyed() const {
    for (const Element* e = this; e; e = e->parent_)
        if (e->destroyPending_) return true;
    return false;
}

void Element::DestroyChildren() {
    // Outside a scene Destroy frees at once, so walk a copy of the list.
    std::vector<Element*> children;
    children.reserve(children_.size());
    for (auto& c : children_) children.push_back(c.get());
    for (Element* c : children) c->Destroy();
}

}  // namespace host
