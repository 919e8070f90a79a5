#pragma once

#include <array>
#include <string>
#include <string_view>

namespace orbilan {

// Maps the phone's system language and the settings drop-down to the two-letter codes that name the
// localization files. No state: every operation is a pure function.
class LanguageHelper {
public:
    // In drop-down order: the position of a code is its id.
    static constexpr std::array<std::string_view, 8> LANGUAGE_CODES = {"en", "da", "de", "es", "fr", "it", "pt", "tr"};
    static constexpr std::string_view DEFAULT_LANGUAGE = "en";

    // systemLanguage is what the device reports: a locale ("pt_BR.UTF-8", "pt-BR", "pt") or a language name
    // ("Portuguese"), in any case. Every language without a file gives "en".
    static std::string Get2LetterISOCodeFromSystemLanguage(std::string_view systemLanguage);

    // Codes not in the table, "en" included, give 0.
    static int GetLanguageId(std::string_view languageSufix);

    // Ids outside 1 to 7 give "en".
    static std::string GetLanguageSufix(int languageId);
};

}  // namespace orbilan
