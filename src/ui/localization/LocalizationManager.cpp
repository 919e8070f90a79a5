/*
 * Chooses a language, loads its JSON table and answers lookups from it. Start settles the
 * preference, then ChangeLanguage reads, parses and installs the table. English is the fallback at
 * two points: GetLocalizationFileData uses it when a file cannot be read, ChangeLanguage when the
 * text is not a usable table. Both change currentLanguageSufix, while the preference keeps the
 * code that was asked for.
 */
#include "ui/localization/LocalizationManager.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "host/platform/Files.h"
#include "ui/localization/LanguageHelper.h"

namespace orbilan {
namespace {

// Used for log lines only; file names keep the code as it was given.
std::string Upper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// The code comes from the preference file, so it must not be able to point outside the localization folder.
bool IsPlainCode(std::string_view code) {
    // Dots and slashes fail the test, so "../x" is refused while "pt-BR" passes.
    return !code.empty() && code.size() <= 16 && std::all_of(code.begin(), code.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-';
    });
}

}  // namespace

LocalizationManager::LocalizationManager(host::Prefs& prefs, std::string systemLanguage, std::string resourceRoot,
                                         host::Log& log)
    : prefs_(prefs), log_(log), systemLanguage_(std::move(systemLanguage)), resourceRoot_(std::move(resourceRoot)) {}

void LocalizationManager::Start() {
    isReady = false;
    if (prefs_.GetString(PREF_LANGUAGE).empty()) {
        prefs_.SetString(PREF_LANGUAGE, LanguageHelper::Get2LetterISOCodeFromSystemLanguage(systemLanguage_));
    }
    ChangeLanguage(prefs_.GetString(PREF_LANGUAGE));
    // LocalizedText looks its key up once, as soon as this flag is set, so the table has to be in
    // place first.
    isReady = true;
}

std::string LocalizationManager::GetLocalizedValue(const std::string& key) {
    const auto found = localizedData.find(key);
    if (found == localizedData.end()) {
        log_.Error(">>> Cannot find KEY VALUE: " + key);
        return {};
    }
    return found->second;
}

void LocalizationManager::ChangeLanguage(std::string_view languageSufix) {
    prefs_.SetString(PREF_LANGUAGE, languageSufix);
    // The choice has to survive a crash as well as a clean quit; a failed save is logged by the store.
    prefs_.Save();
    currentLanguageSufix = std::string(languageSufix);

    std::optional<Table> table = ParseTable(GetLocalizationFileData());
    // GetLocalizationFileData may have switched to English already. The comparison then fails, and
    // the same English file is not parsed a second time.
    if (!table && currentLanguageSufix != LanguageHelper::DEFAULT_LANGUAGE) {
        currentLanguageSufix = std::string(LanguageHelper::DEFAULT_LANGUAGE);
        table = ParseTable(GetLocalizationFileData());
    }
    // When English fails too, the table becomes empty instead of keeping the previous language,
    // and lookups return "".
    localizedData = table ? std::move(*table) : Table{};
    log_.Info(">>> Data loaded " + Upper(currentLanguageSufix) + ", dictionary contains: " +
              std::to_string(localizedData.size()) + " entries");
}

std::string LocalizationManager::GetLocalizationFileData() {
    if (auto text = ReadResource(currentLanguageSufix)) return std::move(*text);
    log_.Error(">>> Cannot find currentLanguageSufix: " + currentLanguageSufix);
    // With English itself missing there is nothing left to try. The empty text then fails to parse
    // in ParseTable, which logs it as well.
    if (currentLanguageSufix == LanguageHelper::DEFAULT_LANGUAGE) return {};
    currentLanguageSufix = std::string(LanguageHelper::DEFAULT_LANGUAGE);
    if (auto text = ReadResource(currentLanguageSufix)) return std::move(*text);
    log_.Error(">>> Cannot find currentLanguageSufix: " + currentLanguageSufix);
    return {};
}

std::optional<std::string> LocalizationManager::ReadResource(std::string_view code) const {
    // A refused code gives the same result as a missing file, so it also leads to English.
    if (!IsPlainCode(code)) return std::nullopt;
    const std::string path = resourceRoot_ + "/Localization/" + std::string(code) + ".json";
    try {
        return host::ReadTextFile(path);
    } catch (const std::system_error& error) {
        log_.Error(">>> Cannot read localization file: " + std::string(error.what()));
        return std::nullopt;
    }
}

std::optional<LocalizationManager::Table> LocalizationManager::ParseTable(const std::string& text) const {
    const std::string code = Upper(currentLanguageSufix);
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        log_.Error(">>> Cannot read localization data " + code + ": " + error.what());
        return std::nullopt;
    }
    // The type is checked before the search, so a top-level array or a bare number ends in the
    // error below.
    const auto items = document.is_object() ? document.find("items") : document.end();
    if (!document.is_object() || items == document.end() || !items->is_array()) {
        log_.Error(">>> Cannot read localization data " + code + ": no \"items\" array");
        return std::nullopt;
    }

    Table table;
    table.reserve(items->size());
    // Counted by index because the warning names the item's position, starting at 0.
    for (size_t i = 0; i < items->size(); ++i) {
        const nlohmann::json& item = (*items)[i];
        const auto key = item.is_object() ? item.find("key") : item.end();
        const auto value = item.is_object() ? item.find("value") : item.end();
        // The order of these tests matters: a missing key or value stops the condition before its
        // iterator is dereferenced.
        if (!item.is_object() || key == item.end() || value == item.end() || !key->is_string() ||
            !value->is_string()) {
            log_.Warning(">>> Skipped localization item " + std::to_string(i) + " of " + code +
                         ": its key and value must be texts");
            continue;
        }
        // For a repeated key, added is false and the value is replaced: "A" with "x", then "A"
        // with "y", leaves one entry holding "y".
        auto [slot, added] = table.insert_or_assign(key->get<std::string>(), value->get<std::string>());
        if (!added) log_.Warning(">>> Repeated KEY VALUE in " + code + ", the last one is used: " + slot->first);
    }
    return table;
}

}  // namespace orbilan
