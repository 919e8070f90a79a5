#include "ui/screens/SettingsController.h"

#include "host/scene/Dropdown.h"
#include "ui/localization/LanguageHelper.h"
#include "ui/localization/LocalizationManager.h"
#include "ui/shell/CanvasController.h"

namespace orbilan {

void SettingsController::Register(host::ControllerRegistry& registry) {
    RegisterNextBody<SettingsController>(registry, "SettingsController")
        .Field("languageDropdown", &SettingsController::languageDropdown)
        .Method("ClickTermUseButton", &SettingsController::ClickTermUseButton)
        .Method("ClickPrivacyPolicyButton", &SettingsController::ClickPrivacyPolicyButton)
        .Method("ChangeLanguagesDropdown", &SettingsController::ChangeLanguagesDropdown)
        .Method("ClickLogoutButton", &SettingsController::ClickLogoutButton);
}

void SettingsController::Awake() {
    if (!languageDropdown) return;
    // Without notifying: showing the current language is not a choice.
    languageDropdown->SetValueWithoutNotify(LanguageHelper::GetLanguageId(
        IScreenServices::Of(*this).Localization().GetCurrentLanguageLocalizationSufix()));
}

void SettingsController::ClickTermUseButton() { CanvasController::Of(*this).PushNextBodyUI("TermsConditionsUI"); }

void SettingsController::ClickPrivacyPolicyButton() {
    CanvasController::Of(*this).PushNextBodyUI("PrivacyPolicyUI");
}

void SettingsController::ChangeLanguagesDropdown(int id) {
    LocalizationManager& localization = IScreenServices::Of(*this).Localization();
    const std::string code = LanguageHelper::GetLanguageSufix(id);
    if (code == localization.GetCurrentLanguageLocalizationSufix()) return;
    localization.ChangeLanguage(code);
    CanvasController::Of(*this).ResetApp();
}

void SettingsController::ClickLogoutButton() {
    IScreenServices::Of(*this).Logout();
}

}  // namespace orbilan
