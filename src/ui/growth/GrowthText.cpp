/*
 * Turns counts and UTC timestamps, given in seconds since 1970, into text for the growth screen.
 * Both date functions split the time through CivilOf first; the names and order of day and month
 * come from the localization helpers.
 */
#include "ui/growth/GrowthText.h"

#include <chrono>
#include <cstdlib>

#include "ui/localization/DateText.h"

namespace orbilan {

namespace {

using namespace std::chrono;

struct Civil {
    year_month_day date;
    int64_t secondsOfDay = 0;
};

// Division rounds towards zero, so a time before 1970 needs moving back a day to keep the seconds
// within 0 to 86399: -1 gives day 0 and rest -1, which becomes day -1 and 86399, the last second
// of 31 December 1969.
Civil CivilOf(int64_t time) {
    int64_t days = time / 86400;
    int64_t rest = time % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    return Civil{year_month_day(sys_days(std::chrono::days(days))), rest};
}

std::string_view SeparatorOf(std::string_view language) {
    if (language == "en") return ",";
    if (language == "fr") return "\u202F";
    return ".";
}

}  // namespace

std::string GroupedNumber(int64_t value, std::string_view language) {
    const std::string digits = std::to_string(value < 0 ? -(value + 1) + 1 : value);
    std::string out = value < 0 ? "-" : "";
    const std::string_view separator = SeparatorOf(language);
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits still to come are a multiple of three, but not at
        // the front: 10234 gets one at i = 2, with three digits left.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

std::string ChartTickText(int64_t time, host::TimeUnit unit, std::string_view language) {
    const Civil c = CivilOf(time);
    const unsigned day = unsigned{c.date.day()};
    const unsigned month = unsigned{c.date.month()};
    const auto twoDigits = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    switch (unit) {
        case host::TimeUnit::Minute:
        case host::TimeUnit::Hour: {
            // For 50700 seconds into the day, 50700 / 3600 is 14 and 845 % 60 is 5, giving
            // "14:05".
            std::string text = twoDigits(c.secondsOfDay / 3600) + ":" + twoDigits(c.secondsOfDay / 60 % 60);
            // Runs seconds apart (the span's own ends) need their seconds to tell them apart.
            if (c.secondsOfDay % 60 != 0) text += ":" + twoDigits(c.secondsOfDay % 60);
            return text;
        }
        case host::TimeUnit::Day: return DayMonthText(day, month, language);
        case host::TimeUnit::Month:
            if (month == 1) return std::to_string(int{c.date.year()});
            return std::string(ShortMonthName(month, language));
        case host::TimeUnit::Year: return std::to_string(int{c.date.year()});
    }
    return {};
}

std::string ChartDateText(int64_t time, std::string_view language) {
    const Civil c = CivilOf(time);
    return DayMonthText(unsigned{c.date.day()}, unsigned{c.date.month()}, language) + " " +
           std::to_string(int{c.date.year()});
}

}  // namespace orbilan
