#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sim/RecordedRequest.h"

namespace sim {

// Percent-decoding as forms and queries use it; "+" is a space only when `plusIsSpace`.
std::string PercentDecode(std::string_view text, bool plusIsSpace);
// "a=1&b=2" into its pairs, decoded, in order.
NameValues DecodeForm(std::string_view text);
// A Cookie header ("a=1; b=2") into its pairs, in order.
NameValues ParseCookies(std::string_view header);

std::string Base64Encode(std::string_view bytes);
std::optional<std::string> Base64Decode(std::string_view text);

// ASCII lower case, for user names, which the service compares without regard to case.
std::string ToLower(std::string_view text);

// The page's script ends at the first ";</script>", so "</" inside the JSON is written as the equal "<\/".
std::string EscapeForScript(std::string_view json);

}  // namespace sim
