#pragma once

#include "host/templates/ControllerRegistry.h"
#include "host/scene/ClickEvents.h"
#include "host/scene/Event.h"

namespace orbilan {

// Lets any element act as a button: a tap raises PointerClick when a handler is attached.
class MyEvents : public host::ClickEvents {
public:
    static void Register(host::ControllerRegistry& registry) {
        registry.Register<MyEvents>("MyEvents");
    }
    host::Event<> PointerClick;

    void OnPointerClick(const host::PointerEventData& e) override {
        if (PointerClick.HasListeners()) PointerClick.Invoke();
        host::ClickEvents::OnPointerClick(e);
    }
};

}  // namespace orbilan
