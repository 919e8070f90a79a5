#pragma once

namespace host {
class ControllerRegistry;
}

namespace orbilan {

// Lets templates name "LocalizedText" with its field "key":
//   {"type": "LocalizedText", "fields": {"key": "SETTINGS_UI.TITLE"}} next to the element's Text.
void RegisterLocalizationTypes(host::ControllerRegistry& registry);

}  // namespace orbilan
