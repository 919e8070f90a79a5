#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace orbilan {

// A day in the device's local time, written the way the language writes a short date: "3 Mar 2026",
// "3. März 2026", "3 mars 2026". An unknown language gets English.
std::string LocalDateText(std::chrono::system_clock::time_point moment, std::string_view language);

// The short name of a month (1 to 12) in the language: "Mar", "März", "mars".
std::string_view ShortMonthName(unsigned month, std::string_view language);
// A day and month without the year, as the language writes them: "3 Mar", "3. März".
std::string DayMonthText(unsigned day, unsigned month, std::string_view language);

}  // namespace orbilan
