#pragma once

#include "ui/shell/NextBodyBehaviour.h"

namespace host {
class Dropdown;
}

namespace orbilan {

// Settings stacked over the dashboard: terms, privacy, the language and sign-out.
class SettingsController : public NextBodyBehaviour {
public:
    static void Register(host::ControllerRegistry& registry);

    // Eight entries in language-id order: English, Danish, German, Spanish, French, Italian, Portuguese, Turkish.
    host::Dropdown* languageDropdown = nullptr;

    void ClickTermUseButton();
    void ClickPrivacyPolicyButton();
    // Another language is loaded and every screen rebuilt (this one included); the current one changes nothing.
    void ChangeLanguagesDropdown(int id);
    void ClickLogoutButton();

    void Awake() override;
};

}  // namespace orbilan
