#pragma once

#include "host/scene/Behaviour.h"
#include "host/scene/Event.h"
#include "host/scene/Input.h"

namespace host {

// Lets any element act as a button: a tap on it raises onPointerClick when a handler is attached.
class ClickEvents : public Behaviour, public IPointerClickHandler {
public:
    Event<> onPointerClick;

    bool IsRaycastTarget() const override { return true; }
    void OnPointerClick(const PointerEventData& e) override;
};

}  // namespace host
