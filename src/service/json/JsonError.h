#pragma once

#include <stdexcept>
#include <string>

namespace orbilan::json {

// A service answer that could not be read or converted into a record.
class JsonException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace orbilan::json
