#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>

#include "service/json/JsonError.h"

namespace orbilan {

// Reads the service's identifiers, sent as JSON strings of digits (sometimes as numbers), into 64-bit integers.
class PurpleParseStringConverter {
public:
    static const PurpleParseStringConverter Singleton;

    // A null leaves the field as it was (0 for a fresh record).
    void Read(std::int64_t& field, const simdjson::dom::element& value) const {
        if (value.is_null()) return;
        field = Parse(value);
    }
    void Read(std::optional<std::int64_t>& field, const simdjson::dom::element& value) const {
        if (value.is_null()) {
            field.reset();
            return;
        }
        field = Parse(value);
    }

    static std::string Write(std::optional<std::int64_t> value) {
        if (!value) return "null";
        return '"' + std::to_string(*value) + '"';
    }

    // Decimal text of a signed 64-bit integer, nothing else around it.
    static std::int64_t Parse(std::string_view text) {
        std::int64_t result = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
        if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) {
            throw json::JsonException("Cannot unmarshal type long");
        }
        return result;
    }

private:
    // Any scalar is read as text: a JSON number by its decimal text, a string by its content.
    static std::int64_t Parse(const simdjson::dom::element& value) {
        switch (value.type()) {
            case simdjson::dom::element_type::STRING: return Parse(value.get_string().value_unsafe());
            case simdjson::dom::element_type::INT64: return value.get_int64().value_unsafe();
            default: throw json::JsonException("Cannot unmarshal type long");
        }
    }
};

inline const PurpleParseStringConverter PurpleParseStringConverter::Singleton{};

}  // namespace orbilan
