#pragma once

namespace host {

class Element;
class Scene;

// Something attached to an element. Plain components hold data the painter and the input dispatch read;
// components with logic derive from Behaviour.
class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Element& GetElement() const { return *element_; }
    // The scene the element is in, or null while it is outside one (a template being built).
    Scene* GetScene() const;

    // Whether a touch on this element's rectangle hits it (and stops there).
    virtual bool IsRaycastTarget() const { return false; }

protected:
    Component() = default;

private:
    friend class Element;
    friend class Behaviour;
    Element* element_ = nullptr;
};

}  // namespace host
