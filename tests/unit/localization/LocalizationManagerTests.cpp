/*
 * Drives LocalizationManager on a temporary folder of small tables and checks which table ends up
 * in use, what the prefs store and what is logged. A test prepares tables and prefs first, then
 * starts a manager, since Start is where the language is chosen and its table loaded. A code
 * stored under "languageSufix" wins over the system language, and a table that cannot be used is
 * replaced by English while the stored code stays. The log capture is shared by the whole fixture,
 * so tests that count the entries of one step clear it first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "TempResources.h"

#include "host/platform/Log.h"
#include "host/platform/Prefs.h"
#include "ui/localization/LocalizationManager.h"

namespace orbilan {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Small tables that tell the languages apart.
class LocalizationManagerTest : public ::testing::Test {
protected:
    // Only en, pt, de and fr get a file; the tests of a missing file rely on "it" having none.
    // ONLY_EN exists just in English and BYE just in German, so a lookup shows whether entries of
    // another table are present.
    LocalizationManagerTest() {
        log.AddSink(capture);
        WriteTable("en", R"({"items": [{"key": "A_UI.HELLO", "value": "Hello"}, {"key": "A_UI.ONLY_EN", "value": "Only"}]})");
        WriteTable("pt", R"({"items": [{"key": "A_UI.HELLO", "value": "Olá"}]})");
        WriteTable("de", R"({"items": [{"key": "A_UI.HELLO", "value": "Hallo"}, {"key": "A_UI.BYE", "value": "Tschüss"}]})");
        WriteTable("fr", R"({"items": [{"key": "A_UI.HELLO", "value": "Bonjour"}]})");
    }
    void WriteTable(const std::string& code, const std::string& text) { resources.WriteTable(code, text); }

    // Start has already run when this returns, so tables and prefs that should affect the choice
    // must be written before the call.
    std::unique_ptr<LocalizationManager> Started(const std::string& systemLanguage) {
        auto manager = std::make_unique<LocalizationManager>(prefs, systemLanguage, root.string(), log);
        manager->Start();
        return manager;
    }

    size_t Errors() const {
        size_t count = 0;
        // The comparison adds 1 for an error and 0 for any other level.
        for (const auto& entry : capture->Entries()) count += entry.level == host::LogLevel::Error;
        return count;
    }

    // The order of these members matters: root refers into resources, and prefs is built from root
    // and log. Destruction runs the other way, so prefs is gone before the directory is removed.
    testing::TempResources resources;
    const fs::path& root = resources.Root();
    host::Log log;
    std::shared_ptr<host::CaptureSink> capture = std::make_shared<host::CaptureSink>();
    host::Prefs prefs{(root / "prefs.json").string(), log};
};

TEST_F(LocalizationManagerTest, FirstStartStoresTheSystemLanguageAndLoadsItsTable) {
    const struct {
        const char* systemLanguage;
        const char* stored;
        const char* hello;
    } cases[] = {{"Portuguese", "pt", "Olá"}, {"pt_BR.UTF-8", "pt", "Olá"}, {"Japanese", "en", "Hello"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.systemLanguage);
        // Without this the "pt" stored in the first round would win over "Japanese" in the last
        // one.
        prefs.DeleteAll();
        auto manager = Started(c.systemLanguage);
        EXPECT_EQ(prefs.GetString("languageSufix"), c.stored);
        EXPECT_EQ(manager->GetCurrentLanguageLocalizationSufix(), c.stored);
        EXPECT_EQ(manager->GetLocalizedValue("A_UI.HELLO"), c.hello);
    }
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(LocalizationManagerTest, TheChoiceIsSavedAndWinsOverTheSystemLanguageOnTheNextStart) {
    const std::string path = (root / "saved.json").string();
    {
        // The first Prefs object goes out of scope before the second is made on the same path, so
        // the choice can only travel through the file.
        host::Prefs first(path, log);
        LocalizationManager manager(first, "French", root.string(), log);
        manager.Start();
        manager.ChangeLanguage("de");
    }
    host::Prefs later(path, log);
    EXPECT_EQ(later.GetString("languageSufix"), "de");
    // The system language is French again, so getting "de" shows that the stored choice decides.
    LocalizationManager manager(later, "French", root.string(), log);
    manager.Start();
    EXPECT_EQ(manager.GetCurrentLanguageLocalizationSufix(), "de");
    EXPECT_EQ(manager.GetLocalizedValue("A_UI.BYE"), "Tschüss");
}

TEST_F(LocalizationManagerTest, IsReadyOnlyAfterStartAndEachLoadIsLogged) {
    LocalizationManager manager(prefs, "German", root.string(), log);
    EXPECT_FALSE(manager.GetIsReady());
    // Before Start the code is "en" whatever the system language, here German.
    EXPECT_EQ(manager.GetCurrentLanguageLocalizationSufix(), "en");
    manager.Start();
    EXPECT_TRUE(manager.GetIsReady());
    manager.ChangeLanguage("pt");
    // ElementsAre asks for exactly these two lines in this order, so an extra message during
    // loading would fail too. The counts are the two German items and the one Portuguese item.
    EXPECT_THAT(capture->Lines(), ElementsAre(HasSubstr(">>> Data loaded DE, dictionary contains: 2 entries"),
                                              HasSubstr(">>> Data loaded PT, dictionary contains: 1 entries")));
}

TEST_F(LocalizationManagerTest, ChangingLanguageReplacesTheWholeTable) {
    auto manager = Started("English");
    ASSERT_EQ(manager->GetLocalizedValue("A_UI.ONLY_EN"), "Only");
    manager->ChangeLanguage("fr");
    EXPECT_EQ(prefs.GetString("languageSufix"), "fr");
    EXPECT_EQ(manager->GetLocalizedValue("A_UI.HELLO"), "Bonjour");
    // A key of the old table is gone, not carried over in the old language.
    EXPECT_EQ(manager->GetLocalizedValue("A_UI.ONLY_EN"), "");
}

TEST_F(LocalizationManagerTest, MissingKeyLogsTheKeyAndGivesAnEmptyText) {
    auto manager = Started("English");
    capture->Clear();
    // The session layer asks through its own interface.
    ILocalizer& localizer = *manager;
    EXPECT_EQ(localizer.GetLocalizedValue("B_UI.NOPE"), "");
    EXPECT_EQ(manager->GetLocalizedValue(""), "");
    const auto entries = capture->Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, host::LogLevel::Error);
    EXPECT_EQ(capture->Count(">>> Cannot find KEY VALUE: B_UI.NOPE"), 1u);
    // Count has to compare whole messages for this to be 1: the text for the empty key is also the
    // beginning of the B_UI.NOPE message.
    EXPECT_EQ(capture->Count(">>> Cannot find KEY VALUE: "), 1u);
}

TEST_F(LocalizationManagerTest, MissingFileFallsBackToEnglishAndKeepsTheAskedCode) {
    auto manager = Started("English");
    capture->Clear();
    manager->ChangeLanguage("it");  // no Italian table in this fixture
    EXPECT_EQ(capture->Count(">>> Cannot find currentLanguageSufix: it"), 1u);
    // Loading English as the fallback succeeds and adds no error of its own.
    EXPECT_EQ(Errors(), 1u);
    EXPECT_EQ(manager->GetCurrentLanguageLocalizationSufix(), "en");
    EXPECT_EQ(manager->GetLocalizedValue("A_UI.HELLO"), "Hello");
    // The two codes now differ: the manager reports the table in use, the prefs keep the one that
    // was asked for.
    EXPECT_EQ(prefs.GetString("languageSufix"), "it");
    EXPECT_TRUE(capture->Contains(">>> Data loaded EN, dictionary contains: 2 entries"));
}

TEST_F(LocalizationManagerTest, StoredCodeCannotReachFilesOutsideTheLocalizationFolder) {
    // The planted files are valid tables with values of their own, so following such a path would
    // show up as "leaked" or "sub" in place of "Hello".
    std::ofstream(root / "secret.json") << R"({"items": [{"key": "A_UI.HELLO", "value": "leaked"}]})";
    fs::create_directories(root / "Localization" / "sub");
    std::ofstream(root / "Localization" / "sub" / "x.json") << R"({"items": [{"key": "A_UI.HELLO", "value": "sub"}]})";
    for (const char* code : {"../secret", "sub/x", "/etc/passwd", "..", "en/../de", "pt\n"}) {
        SCOPED_TRACE(code);
        prefs.SetString("languageSufix", code);
        capture->Clear();
        // With German as the system language, "Hello" also shows that a refused code falls back to
        // English and not to the system language, which would give "Hallo".
        auto manager = Started("German");
        EXPECT_EQ(manager->GetLocalizedValue("A_UI.HELLO"), "Hello");
        EXPECT_EQ(manager->GetCurrentLanguageLocalizationSufix(), "en");
        EXPECT_EQ(capture->Count(">>> Cannot find currentLanguageSufix: " + std::string(code)), 1u);
    }
}

TEST_F(LocalizationManagerTest, UnusableFileIsAnErrorAndEnglishIsLoadedInstead) {
    const char* unusable[] = {
        "",
        "not json",
        R"({"items": [{"key": "A_UI.HELLO", "value": "Hallo"})",  // truncated
        R"([{"key": "A_UI.HELLO", "value": "Hallo"}])",            // no object
        R"({"entries": []})",                                     // no items
        R"({"items": {"A_UI.HELLO": "Hallo"}})",                  // items not an array
        "{\"items\": [{\"key\": \"A_UI.HELLO\", \"value\": \"\xC3\x28\"}]}",  // broken UTF-8
    };
    for (const char* text : unusable) {
        SCOPED_TRACE(text);
        // Overwrites the fixture's good German table, so each round starts from one broken text.
        WriteTable("de", text);
        prefs.SetString("languageSufix", "de");
        capture->Clear();
        auto manager = Started("German");
        EXPECT_TRUE(capture->Contains(">>> Cannot read localization data DE: "));
        // One error covers the whole case: the broken German file is reported and English then
        // loads without another.
        EXPECT_EQ(Errors(), 1u);
        EXPECT_EQ(manager->GetCurrentLanguageLocalizationSufix(), "en");
        EXPECT_EQ(manager->GetLocalizedValue("A_UI.HELLO"), "Hello");
        EXPECT_EQ(prefs.GetString("languageSufix"), "de");
    }
}

TEST_F(LocalizationManagerTest, BadItemsAreSkippedAndARepeatedKeyKeepsItsLastValue) {
    // Of the seven items four are skipped: the number, the one without a key, the bare string and
    // the null. The remaining three hold HELLO twice, which leaves two entries.
    WriteTable("de", R"({"version": 3, "items": [
        {"key": "A_UI.HELLO", "value": "Hallo"},
        {"key": "A_UI.NUMBER", "value": 7},
        {"value": "no key"},
        "just text",
        {"key": "A_UI.NULL", "value": null},
        {"key": "A_UI.HELLO", "value": "Servus", "note": "ignored"},
        {"key": "A_UI.BYE", "value": "Tschüss"}]})");
    prefs.SetString("languageSufix", "de");
    auto manager = Started("German");
    EXPECT_EQ(manager->GetLocalizedValue("A_UI.HELLO"), "Servus");
    EXPECT_EQ(manager->GetLocalizedValue("A_UI.BYE"), "Tschüss");
    EXPECT_EQ(manager->GetCurrentLanguageLocalizationSufix(), "de");
    EXPECT_TRUE(capture->Contains(">>> Data loaded DE, dictionary contains: 2 entries"));
    EXPECT_EQ(capture->Count(">>> Repeated KEY VALUE in DE, the last one is used: A_UI.HELLO"), 1u);
    size_t warnings = 0;
    for (const auto& entry : capture->Entries()) warnings += entry.level == host::LogLevel::Warning;
    EXPECT_EQ(warnings, 5u);  // four skipped items and the repeat
}

TEST_F(LocalizationManagerTest, NoEnglishFileLeavesAnEmptyTableWithoutCrashing) {
    // Neither the stored "it" nor the fallback has a file now, so the fallback itself fails.
    fs::remove(root / "Localization" / "en.json");
    prefs.SetString("languageSufix", "it");
    auto manager = Started("Italian");
    EXPECT_TRUE(manager->GetIsReady());
    EXPECT_EQ(manager->GetCurrentLanguageLocalizationSufix(), "en");
    EXPECT_EQ(manager->GetLocalizedValue("A_UI.HELLO"), "");
    EXPECT_EQ(capture->Count(">>> Cannot find currentLanguageSufix: it"), 1u);
    // A count of 1 shows that English is tried once and not again after it fails.
    EXPECT_EQ(capture->Count(">>> Cannot find currentLanguageSufix: en"), 1u);
    EXPECT_TRUE(capture->Contains(">>> Data loaded EN, dictionary contains: 0 entries"));
}

}  // namespace
}  // namespace orbilan
