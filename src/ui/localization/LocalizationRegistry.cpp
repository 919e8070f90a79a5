/*
 * Lets templates create LocalizedText by name and fill its public key member through the field
 * "key".
 */
#include "ui/localization/LocalizationRegistry.h"

#include "host/templates/ControllerRegistry.h"
#include "ui/localization/LocalizedText.h"

namespace orbilan {

void RegisterLocalizationTypes(host::ControllerRegistry& registry) {
    registry.Register<LocalizedText>("LocalizedText").Field("key", &LocalizedText::key);
}

}  // namespace orbilan
