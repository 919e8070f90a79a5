/*
 * Shows the current language in the drop-down and carries out the choices made on the settings
 * screen through the canvas and its services. LanguageHelper converts between drop-down ids and
 * codes, so both must keep the same order.
 */
#include "ui/screens/SettingsController.h"

#include "host/scene/Dropdown.h"
#include "ui/localization/LanguageHelper.h"
#include "ui/localization/LocalizationManager.h"
#include "ui/shell/CanvasController.h"

namespace orbilan {

void SettingsController::Awake() {
    CanvasController& canvas = CanvasController::Of(*this);
    if (!languageDropdown || !canvas.services.localization) return;
    // Without notifying: showing the current language is not a choice.
    languageDropdown->SetValueWithoutNotify(
        LanguageHelper::GetLanguageId(canvas.services.localization->GetCurrentLanguageLocalizationSufix()));
}

void SettingsController::ClickTermUseButton() { CanvasController::Of(*this).PushNextBodyUI("TermsConditionsUI"); }

void SettingsController::ClickPrivacyPolicyButton() {
    CanvasController::Of(*this).PushNextBodyUI("PrivacyPolicyUI");
}

void SettingsController::ChangeLanguagesDropdown(int id) {
    CanvasController& canvas = CanvasController::Of(*this);
    LocalizationManager* localization = canvas.services.localization;
    if (!localization) return;
    const std::string code = LanguageHelper::GetLanguageSufix(id);
    // Id 2 gives "de"; if "de" is already current, nothing is saved, loaded or rebuilt.
    if (code == localization->GetCurrentLanguageLocalizationSufix()) return;
    localization->ChangeLanguage(code);
    // The new table has to be loaded before the screens are rebuilt from it. ResetApp also
    // destroys this screen, so it stays the last step.
    canvas.ResetApp();
}

void SettingsController::ClickLogoutButton() {
    CanvasController& canvas = CanvasController::Of(*this);
    if (canvas.services.logout) canvas.services.logout();
}

}  // namespace orbilan
