#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

#include "host/platform/Log.h"

namespace host {

// The preference file's name in the data folder, unless a setting names another file.
inline constexpr const char* PREFS_FILE_NAME = "prefs.json";

// The key-value preference store: int, float and string values under arbitrary keys, kept in one JSON file
// that is replaced atomically on Save(). Values live in memory until then. A key holds one value of one type;
// setting it with another type replaces it, and reading it as another type gives the default.
// Safe to use from any thread.
class Prefs {
public:
    // Reads the file at once. A missing file gives an empty store; a file that cannot be read or understood
    // gives a warning and an empty store, and is moved aside so that the next Save() does not destroy it.
    Prefs(std::string path, Log& log);

    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    // Keys and string values must be valid UTF-8 (the file is JSON); anything else throws std::invalid_argument.
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes every value to the file if anything changed since the last save. A failure is logged as an error
    // and returns false; the values stay in memory and the next Save() tries again.
    bool Save();

    const std::string& Path() const { return path_; }

private:
    using Value = std::variant<int, float, std::string>;

    void Load();
    void Set(std::string_view key, Value value);
    template <class T>
    T Get(std::string_view key, T defaultValue) const;

    const std::string path_;
    Log& log_;
    mutable std::mutex mutex_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
};

}  // namespace host
