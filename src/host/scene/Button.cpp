/*
 * Turns pointer clicks into events and answers what the CanvasGroups above an element allow. Both
 * hierarchy functions walk from the element to the root, so a group affects its own element too.
 */
#include "host/scene/Button.h"

#include "host/scene/CanvasGroup.h"
#include "host/scene/ClickEvents.h"
#include "host/scene/ComponentProperties.h"
#include "host/scene/Element.h"

namespace host {

void Button::OnPointerClick(const PointerEventData&) { Click(); }

void Button::Click() {
    // Checked here and not in OnPointerClick, so a click made from code is refused under the same
    // conditions as a tap.
    if (!interactable || !IsActiveAndEnabled() || !IsInteractableInHierarchy(GetElement())) return;
    onClick.Invoke();
}

void ClickEvents::OnPointerClick(const PointerEventData&) {
    if (onPointerClick.HasListeners()) onPointerClick.Invoke();
}

bool IsInteractableInHierarchy(const Element& element) {
    // One group switched off is enough; a group further down cannot switch input back on.
    for (const Element* e = &element; e; e = e->Parent())
        if (const auto* group = e->GetComponent<CanvasGroup>(); group && !group->interactable) return false;
    return true;
}

float GroupAlphaInHierarchy(const Element& element) {
    // Starts at 1, the result without groups; 0.5 on the element and 0.5 on its parent give 0.25.
    float alpha = 1.0f;
    for (const Element* e = &element; e; e = e->Parent())
        if (const auto* group = e->GetComponent<CanvasGroup>()) alpha *= group->alpha;
    return alpha;
}

void DescribeButtons(std::vector<BuiltinComponentType>& list) {
    list.push_back({"Button", [](Element& e, PropertyReader& p) {
                        p.Value("interactable", e.AddComponent<Button>().interactable);
                    }});
    list.push_back({"ClickEvents", [](Element& e, PropertyReader&) { e.AddComponent<ClickEvents>(); }});
    list.push_back({"CanvasGroup", [](Element& e, PropertyReader& p) {
                        auto& c = e.AddComponent<CanvasGroup>();
                        p.Value("interactable", c.interactable);
                        p.Value("alpha", c.alpha);
                    }});
}

}  // namespace host
