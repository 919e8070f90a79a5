#pragma once

#include "host/scene/Component.h"

namespace host {

// A switch over an element and everything below it: when not interactable, touches that land inside are
// swallowed (they reach nothing, neither inside nor behind). `alpha` multiplies the drawing of the subtree.
class CanvasGroup : public Component {
public:
    bool interactable = true;
    float alpha = 1.0f;
};

// Whether input may reach `element`: no CanvasGroup on it or above it is switched off.
class Element;
bool IsInteractableInHierarchy(const Element& element);
// The product of the CanvasGroup alphas from the element up to the root.
float GroupAlphaInHierarchy(const Element& element);

}  // namespace host
