/*
 * Keeps typed preferences in a map and mirrors them to a versioned JSON file. The constructor
 * loads the file into the map; after that, reads and changes touch only memory, and a dirty flag
 * records whether the map differs from what was last loaded or saved. Saving writes the whole map
 * in one go and clears the flag only on success. One mutex guards the map and the flag. Text is
 * checked as UTF-8 on the way in, so that building the JSON later does not fail on it.
 */
#include "host/platform/Prefs.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "host/platform/Files.h"

namespace host {
namespace {

using nlohmann::json;

// Load accepts only this number; a file with another version is treated as unreadable and moved
// aside.
constexpr int FORMAT_VERSION = 1;

// Every value is stored as a one-member object naming its type, so an int 1 and a float 1.0 stay apart
// however the JSON library prints them.
constexpr const char* INT_TAG = "int";
constexpr const char* FLOAT_TAG = "float";
constexpr const char* STRING_TAG = "string";

// JSON has no NaN or infinity; they are written as text so a stored value never makes the whole file unreadable.
json FloatToJson(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return value;
}

float FloatFromJson(const json& value) {
    // Any JSON number is accepted, so a whole number such as 2 under the float tag reads as 2.0.
    if (value.is_number()) return value.get<float>();
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == "nan") return std::numeric_limits<float>::quiet_NaN();
        if (text == "inf") return std::numeric_limits<float>::infinity();
        if (text == "-inf") return -std::numeric_limits<float>::infinity();
    }
    throw std::runtime_error("bad float value");
}

int IntFromJson(const json& value, const std::string& key) {
    constexpr auto MIN = std::numeric_limits<int>::min();
    constexpr auto MAX = std::numeric_limits<int>::max();
    // The parser stores non-negative integers as unsigned, so they are compared as unsigned; read
    // as signed, a huge one could wrap to a negative and seem to fit. 3000000000 is above
    // 2147483647 and is refused, while -5 takes the signed branch.
    bool fits = value.is_number_unsigned() ? value.get<unsigned long long>() <= static_cast<unsigned long long>(MAX)
                                           : value.get<long long>() >= MIN && value.get<long long>() <= MAX;
    if (!fits) throw std::runtime_error("int out of range for key '" + key + "'");
    return static_cast<int>(value.get<long long>());
}

// The JSON library does the checking: by default dump() throws type_error on a string that is not
// valid UTF-8.
bool IsValidUtf8(std::string_view text) {
    try {
        (void)json(std::string(text)).dump();
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

void RequireUtf8(std::string_view text, const char* what) {
    if (!IsValidUtf8(text)) throw std::invalid_argument(std::string("preference ") + what + " is not valid UTF-8");
}

}  // namespace

Prefs::Prefs(std::string path, Log& log) : path_(std::move(path)), log_(log) { Load(); }

// Called only from the constructor, before another thread can know the object, so it takes no
// lock.
void Prefs::Load() {
    std::optional<std::string> text;
    std::string problem;
    try {
        text = ReadTextFile(path_);
        // No file is the normal first start: nothing is logged and the store stays empty.
        if (!text) return;
        json document = json::parse(*text);
        if (!document.is_object() || document.value("version", 0) != FORMAT_VERSION || !document.contains("values") ||
            !document["values"].is_object()) {
            throw std::runtime_error("not a preferences file of version " + std::to_string(FORMAT_VERSION));
        }
        // Filled separately and moved into values_ only when every entry was good, so one bad
        // entry means an empty store, not a half-loaded one.
        std::map<std::string, Value, std::less<>> loaded;
        for (const auto& [key, entry] : document["values"].items()) {
            // An entry looks like "volume": {"int": 5}: exactly one member, whose name is the
            // type.
            if (!entry.is_object() || entry.size() != 1) throw std::runtime_error("bad entry for key '" + key + "'");
            const auto member = entry.begin();
            const std::string& tag = member.key();
            const json& value = member.value();
            if (tag == INT_TAG && value.is_number_integer()) {
                loaded.emplace(key, IntFromJson(value, key));
            } else if (tag == FLOAT_TAG) {
                loaded.emplace(key, FloatFromJson(value));
            } else if (tag == STRING_TAG && value.is_string()) {
                loaded.emplace(key, value.get<std::string>());
            } else {
                throw std::runtime_error("bad value for key '" + key + "'");
            }
        }
        values_ = std::move(loaded);
        return;
    } catch (const std::exception& error) {
        problem = error.what();
    }

    // Reached only after a failure. The dirty flag is still false here, so Save() writes no new
    // file until a value changes.
    auto movedTo = MoveAside(path_, "corrupt");
    if (movedTo) {
        log_.Warning("Preferences file " + path_ + " is unreadable (" + problem + "); moved it to " + *movedTo +
                     " and starting with defaults.");
    } else {
        log_.Warning("Preferences file " + path_ + " is unreadable (" + problem +
                     ") and could not be moved aside; starting with defaults.");
    }
}

// A missing key and a value of another type both give the default. An int 3 read as a float is not
// converted.
template <class T>
T Prefs::Get(std::string_view key, T defaultValue) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end()) return defaultValue;
    if (const T* value = std::get_if<T>(&found->second)) return *value;
    return defaultValue;
}

int Prefs::GetInt(std::string_view key, int defaultValue) const { return Get<int>(key, defaultValue); }

float Prefs::GetFloat(std::string_view key, float defaultValue) const { return Get<float>(key, defaultValue); }

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) const {
    return Get<std::string>(key, std::string(defaultValue));
}

void Prefs::Set(std::string_view key, Value value) {
    // Checked before the lock and before any change, so a refused key leaves the store as it was.
    RequireUtf8(key, "key");
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
        dirty_ = true;
    } else if (found->second != value) {
        found->second = std::move(value);
        dirty_ = true;
    }
}

void Prefs::SetInt(std::string_view key, int value) { Set(key, value); }

void Prefs::SetFloat(std::string_view key, float value) { Set(key, value); }

void Prefs::SetString(std::string_view key, std::string_view value) {
    // The value is checked here because Set checks only the key.
    RequireUtf8(value, "value");
    Set(key, std::string(value));
}

// True for a value of any type, so a getter may still return its default for a key found here.
bool Prefs::HasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

void Prefs::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end()) return;
    values_.erase(found);
    dirty_ = true;
}

void Prefs::DeleteAll() {
    std::lock_guard lock(mutex_);
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
}

bool Prefs::Save() {
    // Held during the file write as well, so a change from another thread waits and cannot be lost
    // when the flag is cleared below.
    std::lock_guard lock(mutex_);
    if (!dirty_) return true;
    json values = json::object();
    for (const auto& [key, value] : values_) {
        if (const int* i = std::get_if<int>(&value)) {
            // The outer braces make an object and the inner pair its one member, giving {"int": 5}
            // for 5, the form Load expects.
            values[key] = {{INT_TAG, *i}};
        } else if (const float* f = std::get_if<float>(&value)) {
            values[key] = {{FLOAT_TAG, FloatToJson(*f)}};
        } else {
            values[key] = {{STRING_TAG, std::get<std::string>(value)}};
        }
    }
    json document = {{"version", FORMAT_VERSION}, {"values", std::move(values)}};
    try {
        WriteFileAtomic(path_, document.dump(2) + "\n");
    } catch (const std::system_error& error) {
        log_.Error(std::string("Cannot save preferences: ") + error.what());
        return false;
    }
    // Reached only when the write succeeded; after a failure the flag stays set, which is what
    // makes the next Save() try again.
    dirty_ = false;
    return true;
}

}  // namespace host
