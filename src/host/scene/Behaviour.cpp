/*
 * Keeps the enabled flag and the lifecycle callbacks in step, so that OnEnable and OnDisable
 * alternate.
 */
#include "host/scene/Behaviour.h"

#include "host/scene/Element.h"
#include "host/scene/Scene.h"

namespace host {

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Element* e = element_;
    // Outside an active hierarchy only the flag changes; no callback runs here.
    if (!e || !e->GetScene() || !e->ActiveInHierarchy() || destroyed_) return;
    if (enabled) {
        if (!awoken_) {
            awoken_ = true;
            Awake();
        }
        // Awake may itself have called SetEnabled, so both flags are tested again to avoid a stale
        // or second OnEnable.
        if (enabled_ && !enabledNotified_) {
            enabledNotified_ = true;
            OnEnable();
        }
    } else if (enabledNotified_) {
        enabledNotified_ = false;
        OnDisable();
    }
}

bool Behaviour::IsActiveAndEnabled() const {
    return enabled_ && !destroyed_ && element_ && element_->GetScene() && element_->ActiveInHierarchy() &&
           !element_->IsDestroyed();
}

void Behaviour::OnRoutineError(std::exception_ptr error) {
    ReportRoutineError(error, "a routine of \"" + GetElement().Name() + "\"");
}

}  // namespace host
