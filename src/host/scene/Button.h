#pragma once

#include "host/scene/Behaviour.h"
#include "host/scene/Event.h"
#include "host/scene/Input.h"

namespace host {

// A tap on the element (down and up on it without dragging) raises onClick while interactable.
class Button : public Behaviour, public IPointerClickHandler {
public:
    bool interactable = true;
    Event<> onClick;

    bool IsRaycastTarget() const override { return true; }
    void OnPointerClick(const PointerEventData& e) override;
    // As a tap would, for code and tests.
    void Click();
};

}  // namespace host
