#pragma once

// The one converter from the service's JSON into records. Each record declares a table of its fields
// (Mapping<T>, see Mappings.h); the rules below apply to every record alike:
// - a member fills the field whose key equals its name exactly, failing that, without regard to case;
//   members that match no field are ignored and fields without a member keep their defaults;
// - a number fills a text field with its decimal text;
// - null makes a text, record or list field absent, but fails for bool and number fields unless the
//   field skips nulls (then it keeps its value);
// - RawJson fields keep the member's JSON unconverted, in compact form.

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <simdjson.h>

#include "service/json/JsonError.h"
#include "service/models/RawJson.h"

namespace orbilan::json {

using Value = simdjson::dom::element;

inline constexpr bool SKIP_NULLS = true;

// Specialised for every record with its `name` and `static constexpr std::array fields{Field<...>(...), ...};`.
template <class T>
struct Mapping;

template <class T>
concept MappedRecord = requires { Mapping<T>::fields; };

// The record's name for error messages ("record" for a mapping without one).
template <class T>
constexpr std::string_view RecordName() {
    if constexpr (requires { Mapping<T>::name; }) return Mapping<T>::name;
    else return "record";
}

template <class T>
struct FieldEntry {
    std::string_view key;
    bool skipNulls;
    void (*read)(T& record, Value& value);
};

template <class M>
struct MemberOf;
template <class R, class F>
struct MemberOf<F R::*> {
    using Record = R;
};

// Reading of one JSON value into one field type.
void ReadValue(std::optional<std::string>& field, Value& value);
void ReadValue(bool& field, Value& value);
void ReadValue(std::int64_t& field, Value& value);
void ReadValue(std::int32_t& field, Value& value);
void ReadValue(double& field, Value& value);
// As ReadValue; false when the number lay beyond the field's range and the field was left as it was.
bool ReadNumber(std::int64_t& field, Value& value);
bool ReadNumber(std::int32_t& field, Value& value);
bool ReadNumber(double& field, Value& value);
void ReadValue(RawJson& field, Value& value);
void ReadValue(std::optional<RawJson>& field, Value& value);
template <class T>
    requires(!std::is_same_v<T, std::string> && !std::is_same_v<T, RawJson>)
void ReadValue(std::optional<T>& field, Value& value);
template <class T>
void ReadValue(std::vector<T>& field, Value& value);
template <MappedRecord T>
void ReadValue(T& record, Value& value);

// The decimal text of a JSON number (shortest round-trip form for fractions); empty for anything else.
std::string NumberText(const Value& value);

// The converter a field uses unless its table names another one.
class ValueConverter {
public:
    static const ValueConverter Singleton;

    template <class F>
    void Read(F& field, Value& value) const {
        ReadValue(field, value);
    }
};
inline const ValueConverter ValueConverter::Singleton{};

template <auto Member, class Converter = ValueConverter>
constexpr FieldEntry<typename MemberOf<decltype(Member)>::Record> Field(std::string_view key, bool skipNulls = false) {
    using Record = typename MemberOf<decltype(Member)>::Record;
    return {key, skipNulls, [](Record& record, Value& value) { Converter::Singleton.Read(record.*Member, value); }};
}

namespace detail {

[[noreturn]] void FailConversion(Value& value, std::string_view typeName);
bool EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept;

// Exact key match; the first letter is compared inline, so a miss rarely costs a call.
inline bool SameKey(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n == 0) return true;
    if (a[0] != b[0]) return false;
    // Keys are short: eight bytes at a time in place of a call to memcmp.
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) return false;
    }
    for (; i < n; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

template <class T, std::size_t N>
const FieldEntry<T>* FindField(const std::array<FieldEntry<T>, N>& fields, std::string_view key,
                               std::size_t& hint) noexcept {
    // Members mostly arrive in table order, so the entry after the last match is tried first.
    if (hint < N && SameKey(fields[hint].key, key)) return &fields[hint++];
    for (std::size_t i = 0; i < N; ++i) {
        if (SameKey(fields[i].key, key)) {
            hint = i + 1;
            return &fields[i];
        }
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (EqualsIgnoreCase(fields[i].key, key)) {
            hint = i + 1;
            return &fields[i];
        }
    }
    return nullptr;
}

}  // namespace detail

template <MappedRecord T>
void ReadInto(T& record, simdjson::dom::object object) {
    constexpr const auto& fields = Mapping<T>::fields;
    std::size_t hint = 0;
    for (auto [key, member] : object) {
        const FieldEntry<T>* entry = detail::FindField(fields, key, hint);
        if (entry == nullptr) continue;
        Value value = member;
        if (entry->skipNulls && value.is_null()) continue;
        try {
            entry->read(record, value);
        } catch (JsonException& e) {
            e.AddContext(RecordName<T>(), entry->key);
            throw;
        } catch (const simdjson::simdjson_error& e) {
            JsonException named(e.what());
            named.AddContext(RecordName<T>(), entry->key);
            throw named;
        }
    }
}

template <MappedRecord T>
void ReadValue(T& record, Value& value) {
    simdjson::dom::object object;
    if (value.get_object().get(object)) detail::FailConversion(value, "object");
    ReadInto(record, object);
}

template <class T>
    requires(!std::is_same_v<T, std::string> && !std::is_same_v<T, RawJson>)
void ReadValue(std::optional<T>& field, Value& value) {
    if (value.is_null()) {
        field.reset();
        return;
    }
    if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::int32_t> || std::is_same_v<T, double>) {
        // A number beyond the field leaves it absent, as a missing member would.
        T number = field.value_or(T{});
        if (ReadNumber(number, value)) field = number;
        return;
    }
    if (!field) field.emplace();
    ReadValue(*field, value);
}

template <class T>
void ReadValue(std::vector<T>& field, Value& value) {
    simdjson::dom::array array;
    if (value.get_array().get(array)) detail::FailConversion(value, "array");
    field.clear();
    field.reserve(array.size());
    for (Value item : array) ReadValue(field.emplace_back(), item);
}

// Converts one JSON value (an object) into a fresh record.
template <MappedRecord T>
T ReadRecord(Value& value) {
    T record{};
    ReadValue(record, value);
    return record;
}

}  // namespace orbilan::json
