/*
 * Finds a request's headers, query values and cookies through one linear scan, which returns a
 * copy of the first match.
 */
#include "sim/RecordedRequest.h"

#include <strings.h>

namespace sim {

namespace {

std::optional<std::string> Find(const NameValues& pairs, std::string_view name, bool ignoreCase) {
    for (const auto& [key, value] : pairs) {
        // Sizes are compared first because strncasecmp looks at no more than name.size()
        // characters and would let "Host" match "Hostname".
        const bool same = ignoreCase ? key.size() == name.size() &&
                                           strncasecmp(key.data(), name.data(), name.size()) == 0
                                     : key == name;
        if (same) return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> RecordedRequest::Header(std::string_view name) const { return Find(headers, name, true); }
std::optional<std::string> RecordedRequest::Query(std::string_view name) const { return Find(query, name, false); }
std::optional<std::string> RecordedRequest::Cookie(std::string_view name) const { return Find(cookies, name, false); }

}  // namespace sim
