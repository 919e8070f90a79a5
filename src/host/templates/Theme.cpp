/*
 * Turns a JSON object of named colours and numbers into one flat map and answers lookups from it.
 * FromFile parses the file and passes the document to FromJson, which checks each group and value
 * before it returns the theme. Find hands out the raw JSON, while GetColor and GetNumber check the
 * type again, because the map does not keep the group a name came from.
 */
#include "host/templates/Theme.h"

#include <fstream>
#include <stdexcept>

namespace host {

using nlohmann::json;

Theme Theme::FromFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("theme " + file.string() + ": file not found");
    json document;
    try {
        document = json::parse(in);
    } catch (const json::exception& e) {
        throw std::runtime_error("theme " + file.string() + ": not valid JSON: " + e.what());
    }
    return FromJson(document, file.string());
}

Theme Theme::FromJson(const json& document, const std::string& source) {
    // Throws on each call, so the code after a failed check can rely on that check having passed.
    auto fail = [&source](const std::string& what) { throw std::runtime_error("theme " + source + ": " + what); };
    if (!document.is_object()) fail("the root is not an object");
    Theme theme;
    theme.source_ = source;
    for (const auto& [group, values] : document.items()) {
        bool known = false;
        for (const char* g : GROUPS) known = known || group == g;
        if (!known) fail("unknown group \"" + group + "\"");
        if (!values.is_object()) fail("\"" + group + "\" is not an object");
        for (const auto& [name, value] : values.items()) {
            Color c;
            // A colour must be a string that Color::FromHex accepts; in the other groups a JSON
            // number is enough, so both 24 and -4 pass.
            if (group == "colors" ? !(value.is_string() && Color::FromHex(value.get<std::string>(), c))
                                  : !value.is_number())
                fail("\"" + name + "\" in \"" + group + "\" has a value of the wrong type");
            // The group is not part of the key: "card" under both "radii" and "spacings" is
            // refused here.
            if (!theme.values_.emplace(name, value).second) fail("\"" + name + "\" is named twice");
        }
    }
    return theme;
}

// The pointer leads into values_, so it must not be used after the theme is gone.
const json* Theme::Find(std::string_view name) const {
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
}

Color Theme::GetColor(std::string_view name) const {
    const json* v = Find(name);
    Color c;
    if (!v || !v->is_string() || !Color::FromHex(v->get<std::string>(), c))
        throw std::out_of_range("theme " + source_ + ": no colour \"" + std::string(name) + "\"");
    return c;
}

float Theme::GetNumber(std::string_view name) const {
    const json* v = Find(name);
    if (!v || !v->is_number()) throw std::out_of_range("theme " + source_ + ": no number \"" + std::string(name) + "\"");
    return v->get<float>();
}

}  // namespace host
