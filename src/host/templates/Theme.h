#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/scene/Geometry.h"

namespace host {

// Named values of the look: colours, font sizes, corner radii and spacings, read from one resource. Templates
// name them as "@accent"; the loader puts the value in place. Names are unique across the groups.
//   {"colors": {"accent": "#1A0892"}, "fontSizes": {"title": 30}, "radii": {"card": 24}, "spacings": {"margin": 24}}
class Theme {
public:
    static constexpr const char* GROUPS[] = {"colors", "fontSizes", "radii", "spacings"};

    // Throws std::runtime_error naming the file and the value that is wrong.
    static Theme FromFile(const std::filesystem::path& file);
    static Theme FromJson(const nlohmann::json& document, const std::string& source);

    // The value of a name, or null when there is none.
    const nlohmann::json* Find(std::string_view name) const;
    // Typed reads for code; a missing or mistyped name throws std::out_of_range naming it.
    Color GetColor(std::string_view name) const;
    float GetNumber(std::string_view name) const;
    const std::string& Source() const { return source_; }

private:
    std::string source_;
    std::map<std::string, nlohmann::json, std::less<>> values_;
};

}  // namespace host
