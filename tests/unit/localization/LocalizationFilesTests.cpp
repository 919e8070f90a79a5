#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/platform/Log.h"
#include "host/platform/Prefs.h"
#include "ui/localization/LanguageHelper.h"
#include "support/TempFolder.h"
#include "ui/localization/LocalizationManager.h"

// Checks the shipped localization files against each other and against docs/localization-keys.md, the catalogue
// that templates take their keys from.
namespace orbilan {
namespace {

namespace fs = std::filesystem;

const std::string RESOURCES = ORBILAN_RESOURCE_DIR;
const std::string CATALOGUE = std::string(ORBILAN_DOCS_DIR) + "/localization-keys.md";

// The keys the app's code looks up by name.
const char* const LOGIC_KEYS[] = {
    "ERROR_UI.ERROR_CONNECTION",       "ERROR_UI.CANNOT_DOWNLOAD_PICTURES", "LOGININSTAGRAM_UI.INCORRECT_PASSWORD",
    "LOGININSTAGRAM_UI.USER_BLOCKED",  "REFRESH_UI.DRAG",                   "REFRESH_UI.DROP",
    "REFRESH_UI.WAIT_REFRESH",         "OTHERUSER_UI.FOLLOWING_EACH_OTHER", "OTHERUSER_UI.FOLLOWER",
    "OTHERUSER_UI.FOLLOWING",          "OTHERUSER_UI.HISTORY_TITLE",        "OTHERUSER_UI.HISTORY_LAST_STORY",
    "FAILURE_UI.TWO_FACTOR_NEEDED",    "FAILURE_UI.TWO_FACTOR_CODE_WRONG",  "FAILURE_UI.CONFIRMATION_NEEDED",
    "FAILURE_UI.RATE_LIMIT_WAIT",      "FAILURE_UI.RATE_LIMITED",           "FAILURE_UI.SERVICE_FAILED",
    "FAILURE_UI.ANSWER_TOO_LARGE",     "FAILURE_UI.ANSWER_NOT_UNDERSTOOD",
};

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // Without this an unreadable catalogue would look like one with no rows.
    if (!file) throw std::runtime_error("cannot open " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Item {
    std::string key;
    std::string value;
};

// The items as the file holds them, repeats included.
std::vector<Item> RawItems(const std::string& code) {
    const auto document = nlohmann::json::parse(ReadAll(RESOURCES + "/Localization/" + code + ".json"));
    std::vector<Item> items;
    // at() throws when a field is absent, and the conversion to string throws when it holds
    // another type, so a bad item cannot slip through.
    for (const auto& item : document.at("items")) items.push_back({item.at("key"), item.at("value")});
    return items;
}

std::map<std::string, std::string> Table(const std::string& code) {
    std::map<std::string, std::string> table;
    // For a repeated key the last value wins.
    for (auto& item : RawItems(code)) table[item.key] = item.value;
    return table;
}

// Rows "| `KEY` | English | where |" of the catalogue, in order.
std::vector<Item> CatalogueRows() {
    std::vector<Item> rows;
    std::istringstream lines(ReadAll(CATALOGUE));
    // The first cell must be a key in backticks, which skips lines of prose and table rules. The
    // second group is lazy and ends at the first " | " that lets the rest match: "| `A_UI.B` | Hi
    // | Home |" gives "A_UI.B" and "Hi".
    const std::regex row(R"(^\| `([^`]+)` \| (.*?) \| .* \|$)");
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, match, row)) rows.push_back({match[1], match[2]});
    }
    return rows;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\n");
    // Needed for blank text, where substr would get npos as its start and throw.
    if (first == std::string::npos) return {};
    // For "  Hi " first is 2 and the last match is 3, so the length is 3 - 2 + 1 = 2.
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

TEST(LocalizationFilesTest, EveryLanguageLoadsWithoutErrorsOrWarnings) {
    const test::TempFolder folder("orbilan-locfiles");
    const fs::path& dir = folder.Path();
    {
        host::Log log;
        auto capture = std::make_shared<host::CaptureSink>();
        log.AddSink(capture);
        host::Prefs prefs((dir / "prefs.json").string(), log);
        LocalizationManager manager(prefs, "English", RESOURCES, log);
        manager.Start();
        const std::string count = std::to_string(Table("en").size());
        for (std::string_view code : LanguageHelper::LANGUAGE_CODES) {
            SCOPED_TRACE(std::string(code));
            capture->Clear();
            manager.ChangeLanguage(code);
            EXPECT_EQ(manager.GetCurrentLanguageLocalizationSufix(), code);
            for (const char* key : LOGIC_KEYS) EXPECT_NE(manager.GetLocalizedValue(key), "") << key;
            ASSERT_EQ(capture->Lines().size(), 1u) << capture->AllText();
            EXPECT_NE(capture->Lines()[0].find(", dictionary contains: " + count + " entries"), std::string::npos)
                << capture->Lines()[0];
        }
    }
}

TEST(LocalizationFilesTest, AllFilesHoldTheSameKeysOnceEachWithNonEmptyTexts) {
    std::set<std::string> english;
    for (const auto& item : RawItems("en")) english.insert(item.key);
    ASSERT_FALSE(english.empty());
    for (std::string_view code : LanguageHelper::LANGUAGE_CODES) {
        SCOPED_TRACE(std::string(code));
        std::set<std::string> keys;
        for (const auto& item : RawItems(std::string(code))) {
            // insert reports false in second when the key is already in the set.
            EXPECT_TRUE(keys.insert(item.key).second) << "repeated " << item.key;
            EXPECT_NE(Trimmed(item.value), "") << item.key;
        }
        // The two loops check both directions: keys the language lacks, then keys English lacks.
        for (const auto& key : english) EXPECT_TRUE(keys.count(key)) << "missing " << key;
        for (const auto& key : keys) EXPECT_TRUE(english.count(key)) << "not in en.json: " << key;
    }
}

TEST(LocalizationFilesTest, CatalogueListsExactlyTheKeysOfTheFilesWithTheirEnglishTexts) {
    const auto rows = CatalogueRows();
    const auto english = Table("en");
    // Catches a change of table layout that makes the row pattern match nothing or next to
    // nothing.
    ASSERT_GT(rows.size(), std::size(LOGIC_KEYS));
    std::set<std::string> listed;
    for (const auto& row : rows) {
        EXPECT_TRUE(listed.insert(row.key).second) << "listed twice: " << row.key;
        const auto found = english.find(row.key);
        if (found == english.end()) {
            ADD_FAILURE() << "catalogue key not in en.json: " << row.key;
            // Goes on to the next row, because found is end() here and must not be dereferenced.
            continue;
        }
        // The catalogue shows texts without their end spaces, so the English text is trimmed
        // before comparing.
        EXPECT_EQ(Trimmed(found->second), row.value) << row.key;
    }
    for (const auto& [key, value] : english) EXPECT_TRUE(listed.count(key)) << "not in the catalogue: " << key;
    for (const char* key : LOGIC_KEYS) EXPECT_TRUE(listed.count(key)) << key;
}

TEST(LocalizationFilesTest, KeysFollowTheNamingPattern) {
    // The part before "_UI." may not hold an underscore: "LOGININSTAGRAM_UI.USER_BLOCKED" passes,
    // "LOGIN_INSTAGRAM_UI.USER_BLOCKED" would not.
    const std::regex pattern(R"([A-Z0-9]+_UI\.[A-Z0-9_]+)");
    for (const auto& [key, value] : Table("en")) EXPECT_TRUE(std::regex_match(key, pattern)) << key;
}

// Texts are glued to what follows them ("Next refresh in " + "02:59"), so a translation must keep the spaces
// at its ends exactly where English has them.
TEST(LocalizationFilesTest, TranslationsKeepTheSpacesAtTheEndsOfTheEnglishText) {
    const auto english = Table("en");
    // Makes sure at least one English text ends in a space, so the comparison of trailing spaces
    // below has a case that matters.
    ASSERT_EQ(english.at("REFRESH_UI.WAIT_REFRESH").back(), ' ');
    for (std::string_view code : LanguageHelper::LANGUAGE_CODES) {
        const auto table = Table(std::string(code));
        for (const auto& [key, value] : table) {
            const auto& source = english.at(key);
            SCOPED_TRACE(std::string(code) + " " + key);
            // front() and back() are undefined on an empty string.
            ASSERT_FALSE(value.empty());
            EXPECT_EQ(value.front() == ' ', source.front() == ' ');
            EXPECT_EQ(value.back() == ' ', source.back() == ' ');
        }
    }
}

// The failure texts get the status and the seconds put in where English has them; a translation that dropped or
// renamed one would show the bare braces or say nothing of when the app tries again.
TEST(LocalizationFilesTest, TranslationsKeepThePlaceholdersOfTheEnglishText) {
    const auto english = Table("en");
    ASSERT_NE(english.at("FAILURE_UI.SERVICE_FAILED").find("{status}"), std::string::npos);
    ASSERT_NE(english.at("FAILURE_UI.RATE_LIMIT_WAIT").find("{seconds}"), std::string::npos);
    for (std::string_view code : LanguageHelper::LANGUAGE_CODES) {
        for (const auto& [key, value] : Table(std::string(code))) {
            for (const char* placeholder : {"{status}", "{seconds}"}) {
                EXPECT_EQ(value.find(placeholder) != std::string::npos,
                          english.at(key).find(placeholder) != std::string::npos)
                    << code << " " << key << " " << placeholder;
            }
        }
    }
}

}  // namespace
}  // namespace orbilan
