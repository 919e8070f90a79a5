#pragma once

#include <optional>
#include <string>

namespace orbilan {

// Checks of the option values that several commands take, made before anything starts: a wrong value is a
// wrong command line (exit 2), not a failure met later. Each gives the message to print, or none.
std::optional<std::string> OriginProblem(const std::string& origin);
std::optional<std::string> LanguageProblem(const std::string& code);

}  // namespace orbilan
