/*
 * Writes dates as short text from a fixed table of eight languages. LocalDateText turns a moment
 * into a local day and passes day, month and language to DayMonthText, which gets the month from
 * ShortMonthName. All of them find their row through StyleOf, so they fall back to English alike.
 */
#include "ui/localization/DateText.h"

#include <algorithm>
#include <array>
#include <ctime>

namespace orbilan {
namespace {

struct DateStyle {
    // Compared exactly, case included: "DE" or "pt-BR" matches no row and gets English.
    std::string_view language;
    // Danish and German write the day as an ordinal: "3.".
    bool dayWithPoint;
    std::array<std::string_view, 12> months;
};

// English has to stay first, because StyleOf returns row 0 when no code matches.
constexpr std::array<DateStyle, 8> STYLES = {{
    {"en", false, {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}},
    {"da",
     true,
     {"jan.", "feb.", "mar.", "apr.", "maj", "jun.", "jul.", "aug.", "sep.", "okt.", "nov.", "dec."}},
    {"de",
     true,
     {"Jan.", "Feb.", "März", "Apr.", "Mai", "Juni", "Juli", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."}},
    {"es", false, {"ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sept", "oct", "nov", "dic"}},
    {"fr",
     false,
     {"janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."}},
    {"it", false, {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic"}},
    {"pt", false, {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"}},
    {"tr", false, {"Oca", "Şub", "Mar", "Nis", "May", "Haz", "Tem", "Ağu", "Eyl", "Eki", "Kas", "Ara"}},
}};

const DateStyle& StyleOf(std::string_view language) {
    for (const DateStyle& style : STYLES) {
        if (style.language == language) return style;
    }
    return STYLES[0];
}

}  // namespace

std::string_view ShortMonthName(unsigned month, std::string_view language) {
    // The clamp keeps the index within 0 to 11: month 0 gives January, 13 gives December. The view
    // points at a string literal, so it stays valid after the call.
    return StyleOf(language).months[(std::clamp(month, 1u, 12u) - 1)];
}

std::string DayMonthText(unsigned day, unsigned month, std::string_view language) {
    const DateStyle& style = StyleOf(language);
    std::string text = std::to_string(day);
    if (style.dayWithPoint) text += '.';
    text += ' ';
    text += ShortMonthName(month, language);
    return text;
}

std::string LocalDateText(std::chrono::system_clock::time_point moment, std::string_view language) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    // A moment that cannot be converted gives an empty text, not a wrong date.
    if (!localtime_r(&seconds, &local)) return {};
    const DateStyle& style = StyleOf(language);
    // tm_mon counts from 0 and tm_year from 1900: 2 and 126 with day 3 give "3. März 2026" for
    // "de".
    std::string text = DayMonthText(static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_mon + 1),
                                    style.language);
    text += ' ';
    text += std::to_string(local.tm_year + 1900);
    return text;
}

}  // namespace orbilan
