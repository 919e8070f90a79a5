// Every template the app ships builds with the app's own types, theme and pictures, so a misspelled type, field,
// method or theme value fails here instead of when a user first opens the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/templates/TemplateLoader.h"
#include "ui/support/AppHarness.h"

namespace orbilan::test {
namespace {

namespace fs = std::filesystem;

// Resource paths ("UIPrefabs/NextBodies/SettingsUI") of every template below `resources`/UIPrefabs.
std::vector<std::string> TemplatesIn(const fs::path& resources) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(resources / "UIPrefabs", fs::directory_options::follow_directory_symlink)) {
        if (entry.path().extension() == ".json")
            paths.push_back(fs::relative(entry.path(), resources).replace_extension().generic_string());
    }
    return paths;
}

// The message of every template that does not build, one per line.
std::string BuildAll(AppHarness& app, const fs::path& resources, size_t* built = nullptr) {
    std::string failures;
    size_t count = 0;
    for (const auto& path : TemplatesIn(resources)) {
        try {
            app.Loader().Build(*app.Loader().Load(path), "Probe");
            ++count;
        } catch (const std::exception& e) {
            failures += std::string(e.what()) + "\n";
        }
    }
    if (built) *built = count;
    return failures;
}

TEST(AppTemplates, EveryTemplateBuildsWithTheAppsTypesAndTheme) {
    AppHarness app;
    size_t built = 0;
    EXPECT_EQ(BuildAll(app, TestResources::App(), &built), "");
    EXPECT_GT(built, 30u);  // the walk found the screens, not an empty folder
}

// Every object in a template's source.
template <typename Visit>
void EachObject(const nlohmann::json& source, Visit visit) {
    std::vector<const nlohmann::json*> todo{&source};
    while (!todo.empty()) {
        const nlohmann::json& v = *todo.back();
        todo.pop_back();
        if (v.is_object()) visit(v);
        if (v.is_structured())
            for (const auto& child : v) todo.push_back(&child);
    }
}

nlohmann::json Source(const std::string& path) {
    std::ifstream in(TestResources::App() / (path + ".json"));
    return nlohmann::json::parse(in);
}

// Colours and font sizes are the theme's: a template names them ("@accent", "@body"), so the look changes in one
// place.
TEST(AppTemplates, NoTemplateWritesAColourOrAFontSizeOfItsOwn) {
    for (const auto& path : TemplatesIn(TestResources::App())) {
        EachObject(Source(path), [&](const nlohmann::json& v) {
            if (v.contains("color") && v["color"].is_string()) {
                EXPECT_EQ(v["color"].get<std::string>().rfind('#', 0), std::string::npos) << path << ": " << v.dump();
            }
            if (v.contains("fontSize")) {
                const nlohmann::json& size = v["fontSize"];
                EXPECT_TRUE(size.is_string() && size.get<std::string>().rfind('@', 0) == 0) << path << ": " << v.dump();
            }
        });
    }
}

// A part nothing instances is a copy waiting to drift: every part has a template (or the code) that uses it.
TEST(AppTemplates, EveryPartHasAUser) {
    std::set<std::string> used;
    for (const auto& path : TemplatesIn(TestResources::App())) {
        EachObject(Source(path), [&](const nlohmann::json& v) {
            for (const auto& item : v) {
                if (item.is_string() && item.get<std::string>() != path) used.insert(item.get<std::string>());
            }
        });
    }
    std::string code;
    for (const auto& entry : fs::recursive_directory_iterator(TestResources::App() / ".." / "src")) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        code.append(std::istreambuf_iterator<char>(in), {});
    }
    size_t parts = 0;
    for (const auto& path : TemplatesIn(TestResources::App())) {
        if (path.rfind("UIPrefabs/Parts/", 0) != 0) continue;
        ++parts;
        EXPECT_TRUE(used.contains(path) || code.find('"' + path + '"') != std::string::npos) << path << " has no user";
    }
    EXPECT_GT(parts, 10u);  // the walk found the parts
}

// The check above must see what a user would hit: a copy of a screen with one misspelled name fails it, named.
TEST(AppTemplates, AMisspelledTypeFieldOrThemeValueFailsNamingTheTemplate) {
    struct Probe {
        const char* what;
        std::string json;
        std::string expected;
    };
    const Probe probes[] = {
        {"type", R"({"name": "X", "components": [{"type": "NextBodyControler"}]})",
         "unknown component type \"NextBodyControler\""},
        {"field", R"({"name": "X", "components": [{"type": "SettingsController", "fields": {"languageDropdwn": ""}}]})",
         "no field \"languageDropdwn\" on SettingsController"},
        {"theme value", R"({"name": "X", "components": [{"type": "Image", "color": "@acent"}]})",
         "no theme value \"acent\""},
        {"parameter of a part", R"({"template": "UIPrefabs/Parts/StackedScreen", "with": {"titel": "X"}})",
         "has no parameter \"titel\""},
    };
    for (const auto& probe : probes) {
        SCOPED_TRACE(probe.what);
        HarnessOptions options;
        options.start = false;
        options.resources = [&probe](const fs::path& dir) {
            TestResources r(dir / "resources");
            r.LinkFolder("UIPrefabs/Parts").Link("UIPrefabs/Shell/Canvas").Write("UIPrefabs/NextBodies/ProbeUI", probe.json);
            return r.Root();
        };
        AppHarness app(options);
        const std::string failures = BuildAll(app, app.TempDir() / "resources");
        EXPECT_NE(failures.find("template \"UIPrefabs/NextBodies/ProbeUI\""), std::string::npos) << failures;
        EXPECT_NE(failures.find(probe.expected), std::string::npos) << failures;
    }
}

}  // namespace
}  // namespace orbilan::test
