/*
 * Turns a reported device language into a two-letter code and converts between codes and drop-down
 * ids. Full language names are tried first, then the leading part of a locale, and whatever
 * matches neither becomes "en".
 */
#include "ui/localization/LanguageHelper.h"

#include <algorithm>
#include <cctype>

namespace orbilan {
namespace {

struct SystemLanguage {
    std::string_view name;
    std::string_view code;
};

// English names as phone platforms report them, for hosts that give a name instead of a locale.
constexpr std::array<SystemLanguage, 8> SYSTEM_LANGUAGE_NAMES = {{
    {"danish", "da"},
    {"english", "en"},
    {"french", "fr"},
    {"german", "de"},
    {"italian", "it"},
    {"portuguese", "pt"},
    {"spanish", "es"},
    {"turkish", "tr"},
}};

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF, which non-ASCII bytes become where char is signed.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool IsKnownCode(std::string_view code) {
    return std::find(LanguageHelper::LANGUAGE_CODES.begin(), LanguageHelper::LANGUAGE_CODES.end(), code) !=
           LanguageHelper::LANGUAGE_CODES.end();
}

}  // namespace

std::string LanguageHelper::Get2LetterISOCodeFromSystemLanguage(std::string_view systemLanguage) {
    const std::string lower = Lower(systemLanguage);
    // Only a whole name matches: "Portuguese" gives "pt" here, while "pt_BR.UTF-8" falls through
    // and is cut to "pt" below.
    for (const auto& language : SYSTEM_LANGUAGE_NAMES) {
        if (lower == language.name) return std::string(language.code);
    }
    // A locale: the language is what comes before the region, the encoding or the modifier.
    const std::string language = lower.substr(0, lower.find_first_of("_-.@"));
    // Without a separator the whole text is tested. "zh-CN" is cut to "zh", which is not in the
    // table, so it ends as "en".
    if (IsKnownCode(language)) return language;
    return std::string(DEFAULT_LANGUAGE);
}

int LanguageHelper::GetLanguageId(std::string_view languageSufix) {
    const auto found = std::find(LANGUAGE_CODES.begin(), LANGUAGE_CODES.end(), languageSufix);
    return found == LANGUAGE_CODES.end() ? 0 : static_cast<int>(found - LANGUAGE_CODES.begin());
}

std::string LanguageHelper::GetLanguageSufix(int languageId) {
    if (languageId < 1 || languageId >= static_cast<int>(LANGUAGE_CODES.size())) return std::string(DEFAULT_LANGUAGE);
    return std::string(LANGUAGE_CODES[static_cast<size_t>(languageId)]);
}

}  // namespace orbilan
