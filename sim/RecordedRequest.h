#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/Endpoint.h"

namespace sim {

using NameValues = std::vector<std::pair<std::string, std::string>>;

// One request as it reached the simulator: headers in the order they were sent, the query and cookies decoded.
struct RecordedRequest {
    Endpoint endpoint = Endpoint::Unknown;
    std::string method;
    std::string path;    // decoded
    std::string target;  // the request target as sent, query included, still escaped
    NameValues query;    // decoded, "+" read as a space
    NameValues headers;
    NameValues cookies;
    std::string body;
    int status = 0;  // what the simulator answered; 0 while unanswered or when it dropped the connection
    double answerSeconds = 0;  // from its arrival to its answer being ready (delays included)

    // First value by case-insensitive name (headers) or exact name (query, cookies).
    std::optional<std::string> Header(std::string_view name) const;
    std::optional<std::string> Query(std::string_view name) const;
    std::optional<std::string> Cookie(std::string_view name) const;
};

}  // namespace sim
