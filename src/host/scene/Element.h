#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/scene/Component.h"
#include "host/scene/RectTransform.h"

namespace host {

class Behaviour;
class LayoutGroup;
class Scene;

// A node of the canvas tree. The parent owns its children; children are drawn in order, later ones on top.
// Lifecycle calls reach an element's behaviours only while it is inside a scene, so a template can be built and
// bound outside the scene and then attached in one step.
class Element {
public:
    explicit Element(std::string name = {});
    ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Active flag of this element alone, and whether it and all its ancestors are active.
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    RectTransform& Rect() { return rect_; }
    const RectTransform& Rect() const { return rect_; }
    // The rectangle in canvas units (bottom-left origin, y up), computed through the parents.
    host::Rect WorldRect() const;
    // The parent's rectangle (the canvas for the root or an element outside a scene: 600 x canvas height).
    host::Rect ParentRect() const;

    // ---- Tree ----
    Element* Parent() const { return parent_; }
    Scene* GetScene() const { return scene_; }
    size_t ChildCount() const { return children_.size(); }
    Element& Child(size_t index) const { return *children_.at(index); }
    const std::vector<std::unique_ptr<Element>>& Children() const { return children_; }
    // Creates a child at the end (drawn on top of its siblings).
    Element& AddChild(std::string name);
    // Takes ownership of a detached element and puts it at `index` (or at the end).
    Element& AdoptChild(std::unique_ptr<Element> child, size_t index = SIZE_MAX);
    // Moves this element under another parent, at the end of its children.
    void SetParent(Element& newParent);
    // Takes this element out of its parent; ownership passes to the caller. Behaviours get OnDisable if the
    // element leaves a scene, but not OnDestroy.
    std::unique_ptr<Element> Detach();
    size_t SiblingIndex() const;
    void SetSiblingIndex(size_t index);
    void SetAsLastSibling() { SetSiblingIndex(SIZE_MAX); }
    bool IsDescendantOf(const Element& ancestor) const;

    // Direct child by name, or null.
    Element* FindChild(std::string_view name) const;
    // Descendant by a path of names separated by '/' ("HeaderLoading/PercentText"); "" and "." are this element,
    // ".." is the parent. Null when any step is missing. Inactive elements are found too.
    Element* Find(std::string_view path) const;
    // The path from `ancestor` down to this element ("Main/Body"), for messages.
    std::string PathFrom(const Element* ancestor = nullptr) const;

    // ---- Components ----
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        AttachComponent(std::move(owned));
        return ref;
    }
    Component& AttachComponent(std::unique_ptr<Component> component);
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
    // The behaviours and layout groups among the components, found once when they are attached, so the
    // frame's stages need no type checks.
    const std::vector<Behaviour*>& Behaviours() const { return behaviours_; }
    const std::vector<LayoutGroup*>& LayoutGroups() const { return layoutGroups_; }
    // Whether this element or a descendant holds one: the frame's stages walk only into such subtrees.
    bool HasBehaviourInSubtree() const { return inSubtree_.behaviours > 0; }
    bool HasLayoutGroupInSubtree() const { return inSubtree_.layoutGroups > 0; }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // This element or the nearest ancestor with a T.
    template <class T>
    T* GetComponentInParent() const {
        for (const Element* e = this; e; e = e->parent_)
            if (auto* t = e->GetComponent<T>()) return t;
        return nullptr;
    }
    // This element or the first descendant in tree order with a T.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = true) const {
        if (!includeInactive && !activeSelf_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (const auto& child : children_)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = true) const {
        if (!includeInactive && !activeSelf_) return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (const auto& child : children_) child->GetComponentsInChildren(out, includeInactive);
    }

    // ---- Destruction ----
    // Deferred to the end of the frame (Scene::EndFrame). Outside a scene nothing runs, so the element is
    // removed from its parent and freed at once.
    void Destroy();
    // Destroy() was called on this element or an ancestor; it still exists until the end of the frame.
    bool IsDestroyed() const;
    // Destroy() was called on this very element (painters skip such subtrees).
    bool DestroyPending() const { return destroyPending_; }
    // Destroys every child (deferred as above).
    void DestroyChildren();

private:
    friend class Scene;
    void SetSceneRecursive(Scene* scene);
    void RefreshActive(bool wasActive);
    void NotifyEnabledRecursive(bool active);
    // The set, order or activity of the children changed: this element's groups must place them again.
    void ChildrenChanged();
    struct SubtreeCounts {
        std::ptrdiff_t behaviours = 0;
        std::ptrdiff_t layoutGroups = 0;
    };
    // Adds (or takes away) `counts` to the counts of `from` and every ancestor.
    enum class Count { Add, Remove };
    static void CountUp(Element* from, SubtreeCounts counts, Count how);

    std::string name_;
    bool activeSelf_ = true;
    bool destroyPending_ = false;
    RectTransform rect_;
    Element* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Element>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<Behaviour*> behaviours_;
    std::vector<LayoutGroup*> layoutGroups_;
    SubtreeCounts inSubtree_;
};

}  // namespace host
