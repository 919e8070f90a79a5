#include "ui/localization/LocalizedText.h"

#include "host/scene/Element.h"
#include "host/scene/Text.h"
#include "ui/localization/LocalizationManager.h"

namespace orbilan {

void LocalizedText::Update(double /*deltaSeconds*/) {
    // The manager outlives every element below it, so the pointer found once stays valid.
    if (!manager_) manager_ = GetElement().GetComponentInParent<LocalizationManager>();
    if (!manager_ || !manager_->GetIsReady()) return;
    if (auto* text = GetElement().GetComponent<host::Text>()) text->SetText(manager_->GetLocalizedValue(key));
    // The scene cannot take a component off an element; switched off, it never runs again.
    SetEnabled(false);
}

}  // namespace orbilan
