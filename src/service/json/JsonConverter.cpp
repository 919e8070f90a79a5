#include "service/json/JsonConverter.h"

namespace orbilan::json {

namespace {

using simdjson::dom::element_type;

// Whether a text of digits holds a number beyond what `Int` takes: such a number (the service's, or one the
// repair of an answer turned into text) costs only its own member.
template <class Int>
bool BeyondRange(std::string_view text) {
    double number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec == std::errc::result_out_of_range) return !text.empty();
    if (ec != std::errc{} || end != text.data() + text.size()) return false;
    if constexpr (std::is_floating_point_v<Int>) return false;
    return number < static_cast<double>(std::numeric_limits<Int>::min()) ||
           number > static_cast<double>(std::numeric_limits<Int>::max());
}

// Reads an integer into field; a number out of the field's range leaves the field as it was (false).
template <class Int>
bool ReadInteger(Int& field, Value& value, std::string_view typeName) {
    std::int64_t number = 0;
    switch (value.type()) {
        case element_type::INT64:
            number = value.get_int64().value_unsafe();
            break;
        case element_type::UINT64:
            return false;  // above every signed 64-bit value
        case element_type::STRING: {
            // The service sends some counts as strings of digits.
            std::string_view text = value.get_string().value_unsafe();
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
            if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) {
                if (BeyondRange<Int>(text)) return false;
                throw JsonException("Could not convert string '" + std::string(text) + "' to type '" +
                                    std::string(typeName) + "'");
            }
            break;
        }
        default:
            detail::FailConversion(value, typeName);
    }
    if (number < std::numeric_limits<Int>::min() || number > std::numeric_limits<Int>::max()) return false;
    field = static_cast<Int>(number);
    return true;
}

}  // namespace

std::string NumberText(const Value& value) {
    switch (value.type()) {
        case element_type::INT64: return std::to_string(value.get_int64().value_unsafe());
        case element_type::UINT64: return std::to_string(value.get_uint64().value_unsafe());
        case element_type::DOUBLE: {
            // The shortest round-trip text of a double needs at most 24 characters, as in
            // "-1.7976931348623157e+308", so 32 are enough.
            char buffer[32];
            auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.get_double().value_unsafe());
            return ec == std::errc{} ? std::string(buffer, end) : std::string();
        }
        default: return {};
    }
}

namespace detail {

// Objects and arrays are named by a placeholder, which keeps a large answer out of the message;
// other values appear as compact JSON.
void FailConversion(Value& value, std::string_view typeName) {
    std::string text;
    switch (value.type()) {
        case element_type::OBJECT: text = "{object}"; break;
        case element_type::ARRAY: text = "{array}"; break;
        default: text = simdjson::minify(value); break;
    }
    throw JsonException("Error converting value " + text + " to type '" + std::string(typeName) + "'");
}

// Folds ASCII letters alone and ignores the locale: "userID" equals "userId", but "user_id" does
// not, since its length differs.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace detail

void ReadValue(std::optional<std::string>& field, Value& value) {
    switch (value.type()) {
        case element_type::NULL_VALUE:
            field.reset();
            return;
        case element_type::STRING: {
            std::string_view text = value.get_string().value_unsafe();
            // Assigning to a text that is already present can reuse its buffer.
            if (field) {
                field->assign(text);
            } else {
                field.emplace(text);
            }
            return;
        }
        case element_type::INT64:
        case element_type::UINT64:
        case element_type::DOUBLE:
            field = NumberText(value);
            return;
        default:
            detail::FailConversion(value, "string");
    }
}

void ReadValue(bool& field, Value& value) {
    // There is no conversion from 0, 1 or "true"; these throw.
    if (value.type() != element_type::BOOL) detail::FailConversion(value, "bool");
    field = value.get_bool().value_unsafe();
}

bool ReadNumber(std::int64_t& field, Value& value) { return ReadInteger<std::int64_t>(field, value, "long"); }

bool ReadNumber(std::int32_t& field, Value& value) { return ReadInteger<std::int32_t>(field, value, "int"); }

bool ReadNumber(double& field, Value& value) {
    double number = 0;
    if (!value.get_double().get(number)) {  // integers convert too
        field = number;
        return true;
    }
    // A number beyond a double arrives as its text (see RepairOddMembers) and costs only this member.
    if (value.type() == element_type::STRING && BeyondRange<double>(value.get_string().value_unsafe())) return false;
    detail::FailConversion(value, "double");
}

void ReadValue(std::int64_t& field, Value& value) { ReadNumber(field, value); }

void ReadValue(std::int32_t& field, Value& value) { ReadNumber(field, value); }

void ReadValue(double& field, Value& value) { ReadNumber(field, value); }

// Null is not special here and is stored as the text "null". The optional overload below tests for
// null first, so there it means absent.
void ReadValue(RawJson& field, Value& value) { field.text = simdjson::minify(value); }

void ReadValue(std::optional<RawJson>& field, Value& value) {
    if (value.is_null()) {
        field.reset();
        return;
    }
    if (!field) field.emplace();
    ReadValue(*field, value);
}

}  // namespace orbilan::json
