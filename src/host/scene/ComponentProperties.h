#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/scene/Element.h"

namespace host {

class Animator;
class Graphic;
class ScrollRect;
struct Color;
struct Padding;
struct Sprite;
struct Vector2;

// What a built-in component may read from its template entry, without knowing the template format. Every
// reader returns whether the property was written; a wrong value fails the template where it was read.
class PropertyReader {
public:
    virtual ~PropertyReader() = default;

    virtual bool Value(const char* key, bool& out) = 0;
    virtual bool Value(const char* key, int& out) = 0;
    virtual bool Value(const char* key, float& out) = 0;
    virtual bool Value(const char* key, std::string& out) = 0;
    virtual bool Value(const char* key, std::vector<std::string>& out) = 0;
    virtual bool Vec(const char* key, Vector2& out) = 0;
    virtual bool Col(const char* key, Color& out) = 0;
    // Always the key "padding": [left, right, top, bottom].
    virtual bool Pad(Padding& out) = 0;
    virtual bool SpriteAt(const char* key, std::shared_ptr<Sprite>& out) = 0;
    // A template path whose instances `make` builds, named after the template's last path segment.
    virtual bool RowTemplate(const char* key, std::function<std::unique_ptr<Element>()>& make) = 0;
    // The animator's parameters, default state, states and transitions.
    virtual void AnimatorGraph(Animator& animator) = 0;
    // Runs once every element of the instance exists (setters that notify or look elsewhere).
    virtual void AfterBind(std::function<void()> step) = 0;

    template <class E>
    bool Enum(const char* key, E& out, std::initializer_list<std::pair<const char*, E>> names) {
        std::vector<const char*> list;
        for (const auto& n : names) list.push_back(n.first);
        size_t index = 0;
        if (!EnumIndex(key, index, list)) return false;
        out = (names.begin() + index)->second;
        return true;
    }

    // An element path resolved once the tree is complete: the element itself, or its component of type T.
    template <class T>
    bool Ref(const char* key, T*& out) {
        return RefTo(key, [&out](Element& e) {
            if constexpr (std::is_same_v<T, Element>) {
                out = &e;
            } else {
                out = e.GetComponent<T>();
            }
            return out != nullptr;
        });
    }

protected:
    virtual bool EnumIndex(const char* key, size_t& out, const std::vector<const char*>& names) = 0;
    // `assign` returns false when the element lacks the needed component.
    virtual bool RefTo(const char* key, std::function<bool(Element&)> assign) = 0;
};

// A component type templates may name: adds the component to the element and reads its properties.
struct BuiltinComponentType {
    const char* name;
    void (*build)(Element& element, PropertyReader& properties);
};

// Each defined next to its component's class.
void DescribeImage(std::vector<BuiltinComponentType>& list);
void DescribeText(std::vector<BuiltinComponentType>& list);
void DescribeButtons(std::vector<BuiltinComponentType>& list);      // Button, ClickEvents, CanvasGroup
void DescribeScrollRects(std::vector<BuiltinComponentType>& list);  // ScrollRect, ScrollSnapRect
void DescribeRecyclingListView(std::vector<BuiltinComponentType>& list);
void DescribeInputField(std::vector<BuiltinComponentType>& list);
void DescribeDropdown(std::vector<BuiltinComponentType>& list);
void DescribeAnimator(std::vector<BuiltinComponentType>& list);
void DescribeSlideTransition(std::vector<BuiltinComponentType>& list);
void DescribeLayoutGroups(std::vector<BuiltinComponentType>& list);

// Properties shared by the components that derive from these.
void DescribeGraphicProperties(PropertyReader& p, Graphic& g);
void DescribeScrollProperties(PropertyReader& p, ScrollRect& s);

// The one list of built-in component types; null for a name that is none.
const BuiltinComponentType* FindBuiltinComponent(const std::string& name);

}  // namespace host
