#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/platform/Log.h"
#include "host/platform/Prefs.h"
#include "host/scene/Behaviour.h"
#include "session/SessionShell.h"

namespace orbilan {

// The text table of the current language: loads "Localization/<code>.json" under the resource root, answers
// lookups by key and switches language. The chosen code is kept in the preference "languageSufix".
// A component of the app's root element, so that the LocalizedText components below it find it. Main thread only.
//
// A file that is missing, unreadable or not a localization table is logged as an error and English is loaded
// in its place. Items whose key or value is not a text are skipped with a warning; when a key repeats, the
// last item wins (also with a warning).
class LocalizationManager : public host::Behaviour, public ILocalizer {
public:
    static constexpr std::string_view PREF_LANGUAGE = "languageSufix";

    // systemLanguage is the device's language as host::Device reports it; it is used only when no language
    // has been chosen yet. Nothing is loaded before Start().
    LocalizationManager(host::Prefs& prefs, std::string systemLanguage, std::string resourceRoot, host::Log& log);

    // Loads the stored language, or the system language on the first start, and becomes ready. In a scene it
    // runs before any Update of that frame, so texts waiting for the table fill in the same frame.
    void Start() override;

    // The text of key, or "" (with an error logged) when the table has no such key.
    std::string GetLocalizedValue(const std::string& key) override;
    void ChangeLanguage(std::string_view languageSufix);
    bool GetIsReady() const { return isReady; }
    const std::string& GetCurrentLanguageLocalizationSufix() const { return currentLanguageSufix; }
    // The file text of the current language, falling back to English (and reporting English as current) when
    // the file cannot be found. "" when there is no English file either.
    std::string GetLocalizationFileData();

private:
    using Table = std::unordered_map<std::string, std::string>;

    std::optional<std::string> ReadResource(std::string_view code) const;
    std::optional<Table> ParseTable(const std::string& text) const;

    host::Prefs& prefs_;
    host::Log& log_;
    const std::string systemLanguage_;
    const std::string resourceRoot_;

    Table localizedData;
    bool isReady = false;
    std::string currentLanguageSufix = "en";
};

}  // namespace orbilan
