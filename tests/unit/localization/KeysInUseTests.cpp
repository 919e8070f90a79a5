// Every key the app can ask for, from the code and from the templates, has a text in every language.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "host/templates/ControllerRegistry.h"
#include "host/templates/TemplateLoader.h"
#include "host/templates/Theme.h"

namespace {

namespace fs = std::filesystem;

// Each entry names a file that LoadTable opens, so a language left out here goes unchecked.
const char* const LANGUAGES[] = {"en", "da", "de", "es", "fr", "it", "pt", "tr"};

// A file that cannot be opened gives an empty string and no error. For a source file that means no
// keys; for JSON the parser then throws on the empty text.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The casts matter because source files can hold non-ASCII bytes, and passing a negative char to
// isupper or isdigit is undefined.
bool IsKeyChar(char c) { return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'; }

// Keys written as literals in the code: "SCREEN_UI.ITEM" inside double quotes.
void CollectCodeKeys(const std::string& text, const std::string& where, std::map<std::string, std::string>& keys) {
    // Grows outwards from each "_UI.": in "REFRESH_UI.DRAG" with its opening quote at 0, at is 8,
    // begin walks back to 1 and end walks on to 16, the closing quote.
    for (size_t at = text.find("_UI."); at != std::string::npos; at = text.find("_UI.", at + 1)) {
        size_t begin = at;
        while (begin > 0 && IsKeyChar(text[begin - 1])) --begin;
        size_t end = at + 4;
        while (end < text.size() && IsKeyChar(text[end])) ++end;
        const bool quoted = begin > 0 && text[begin - 1] == '"' && end < text.size() && text[end] == '"';
        // A literal that stops right after "_UI." is not a whole key and is passed over. emplace
        // keeps the first file seen for a key, so the failure message names one user and not all
        // of them.
        if (quoted && end > at + 4) keys.emplace(text.substr(begin, end - begin), where);
    }
}

// Keys of the templates' LocalizedText components, as composed (a part's key is set by the template using it).
void CollectTemplateKeys(const nlohmann::json& node, const std::string& where, std::map<std::string, std::string>& keys) {
    if (node.is_object()) {
        // value() works only on objects, hence the check before it; a node without a type yields
        // "" and is just searched further.
        if (node.value("type", "") == "LocalizedText") {
            auto fields = node.find("fields");
            if (fields != node.end() && fields->contains("key")) keys.emplace((*fields)["key"].get<std::string>(), where);
        }
        // Descends into every member, so components are found at any depth of nested children.
        for (const auto& [name, child] : node.items()) CollectTemplateKeys(child, where, keys);
    } else if (node.is_array()) {
        for (const auto& child : node) CollectTemplateKeys(child, where, keys);
    }
}

std::map<std::string, std::string> LoadTable(const std::string& language) {
    // A missing file, broken JSON or an absent "items" throws, which fails the test instead of
    // giving an empty table.
    const auto json = nlohmann::json::parse(ReadAll(fs::path(ORBILAN_RESOURCE_DIR) / "Localization" / (language + ".json")));
    std::map<std::string, std::string> table;
    for (const auto& item : json.at("items")) table[item.at("key").get<std::string>()] = item.at("value").get<std::string>();
    return table;
}

TEST(KeysInUse, EveryKeyOfTheCodeAndTheTemplatesHasATextInEveryLanguage) {
    std::map<std::string, std::string> keys;  // key -> a file that uses it
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(ORBILAN_SOURCE_DIR) / "src")) {
        const auto ext = entry.path().extension();
        if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
            CollectCodeKeys(ReadAll(entry.path()), entry.path().filename().string(), keys);
    }
    size_t templates = 0;
    const fs::path resources = ORBILAN_RESOURCE_DIR;
    host::ControllerRegistry noTypes;  // composing needs no types; binding is another test's business
    host::TemplateLoader loader(resources, noTypes);
    loader.SetTheme(std::make_shared<host::Theme>(host::Theme::FromFile(resources / "Theme.json")));
    for (const auto& entry : fs::recursive_directory_iterator(resources / "UIPrefabs")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        ++templates;
        const std::string path = fs::relative(entry.path(), resources).replace_extension().generic_string();
        CollectTemplateKeys(loader.Load(path)->root, entry.path().filename().string(), keys);
    }
    ASSERT_GT(templates, 0u);
    // The keys the logic itself shows must be among those found, or the scan has gone blind.
    for (const char* known : {"ERROR_UI.ERROR_CONNECTION", "LOGININSTAGRAM_UI.USER_BLOCKED", "REFRESH_UI.WAIT_REFRESH"})
        EXPECT_TRUE(keys.contains(known)) << known;

    for (const char* language : LANGUAGES) {
        const auto table = LoadTable(language);
        for (const auto& [key, where] : keys) {
            auto found = table.find(key);
            EXPECT_TRUE(found != table.end() && !found->second.empty())
                << key << " (used in " << where << ") has no text in " << language;
        }
    }
}

}  // namespace
