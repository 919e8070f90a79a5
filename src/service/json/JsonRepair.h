#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orbilan::json {

// The service now and then sends a member the strict reader refuses although the answer is sound: text with a
// lone surrogate escape or bytes that are no UTF-8, a number beyond what 64 bits or a double hold. This gives the
// same text with such text repaired (each bad escape or byte sequence becomes U+FFFD) and such numbers turned into
// JSON strings of their digits, so they are kept as text; a field that needs the number then keeps its default.
// Everything else is copied as it is, so a truncated or non-JSON text stays one. Absent when nothing was changed.
std::optional<std::string> RepairOddMembers(std::string_view text);

}  // namespace orbilan::json
