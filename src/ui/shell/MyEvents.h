#pragma once

#include "host/scene/ClickEvents.h"
#include "host/scene/Event.h"

namespace orbilan {

// Lets any element act as a button: a tap raises PointerClick when a handler is attached.
class MyEvents : public host::ClickEvents {
public:
    host::Event<> PointerClick;

    void OnPointerClick(const host::PointerEventData& e) override {
        if (PointerClick.HasListeners()) PointerClick.Invoke();
        host::ClickEvents::OnPointerClick(e);
    }
};

}  // namespace orbilan
