/*
 * Tests the preference store, which keeps typed values in memory and writes them to a JSON file
 * only on Save. Most tests write with one instance and read with a new one, because only then must
 * the values have passed through the file. A captured log shows when the store reports trouble:
 * nothing in normal use, one warning for an unusable file, one error for a failed save. Trouble
 * with the file never reaches the caller as an exception, while invalid text passed to a setter
 * does.
 */
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

#include "TestSupport.h"
#include "host/platform/Files.h"
#include "host/platform/Log.h"
#include "host/platform/Prefs.h"

namespace host {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class PrefsTest : public ::testing::Test {
protected:
    // The body runs after the members are initialised, so capture already exists although it is
    // declared after log.
    PrefsTest() { log.AddSink(capture); }

    // Must stay above path, whose initialiser uses it; members are initialised in the order of
    // declaration.
    testing::TempDir dir;
    std::string path = dir.File("prefs.json");
    Log log;
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
};

TEST_F(PrefsTest, ValuesSurviveANewInstanceWithTheirTypes) {
    // Quotes and the line break need escaping in JSON, and the other letters are multi-byte UTF-8.
    const std::string oddKey = "key with \"quotes\", ünïcode and\nnewline";
    {
        // The inner scope destroys this instance before the second one opens the file.
        Prefs prefs(path, log);
        prefs.SetString("languageSufix", "de");
        prefs.SetInt("ratedApp", 2);
        prefs.SetInt("min", std::numeric_limits<int>::min());
        prefs.SetFloat("one", 1.0f);
        prefs.SetFloat("third", 1.0f / 3.0f);
        // JSON has no number for NaN or infinity, so the file needs a form of its own for them.
        prefs.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        prefs.SetFloat("inf", -std::numeric_limits<float>::infinity());
        prefs.SetString(oddKey, "");
        prefs.SetString("gone", "soon");
        prefs.DeleteKey("gone");
        ASSERT_TRUE(prefs.Save());
    }
    Prefs prefs(path, log);
    EXPECT_EQ(prefs.GetString("languageSufix"), "de");
    EXPECT_EQ(prefs.GetInt("ratedApp"), 2);
    EXPECT_EQ(prefs.GetInt("min"), std::numeric_limits<int>::min());
    // Compared for exact equality: the written text must hold enough digits to give back the same
    // float.
    EXPECT_EQ(prefs.GetFloat("third"), 1.0f / 3.0f);
    EXPECT_TRUE(std::isnan(prefs.GetFloat("nan")));
    EXPECT_EQ(prefs.GetFloat("inf"), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(prefs.HasKey(oddKey));
    // A stored empty string is a value, so the default must not replace it.
    EXPECT_EQ(prefs.GetString(oddKey, "default"), "");
    EXPECT_FALSE(prefs.HasKey("gone"));
    // A float 1.0 stays a float, not an int.
    EXPECT_EQ(prefs.GetInt("one", -1), -1);
    EXPECT_EQ(prefs.GetFloat("one"), 1.0f);
    EXPECT_TRUE(capture->Entries().empty());
}

TEST_F(PrefsTest, DefaultsForAbsentKeysAndOtherTypes) {
    Prefs prefs(path, log);
    EXPECT_FALSE(prefs.HasKey("ratedApp"));
    EXPECT_EQ(prefs.GetInt("ratedApp"), 0);
    EXPECT_EQ(prefs.GetInt("ratedApp", 7), 7);
    EXPECT_EQ(prefs.GetString("languageSufix"), "");

    prefs.SetString("x", "text");
    // A value of another type counts as absent: the default comes back, with no conversion and no
    // error.
    EXPECT_EQ(prefs.GetInt("x", 5), 5);
    EXPECT_EQ(prefs.GetFloat("x", 0.5f), 0.5f);
    prefs.SetInt("x", 3);  // another type replaces the value
    EXPECT_EQ(prefs.GetString("x", "none"), "none");
    EXPECT_EQ(prefs.GetInt("x"), 3);

    // 0xff never occurs in UTF-8, and 0xc3 opens a two-byte character whose second byte is lacking
    // here. Both values and keys are checked, at the time of the set.
    EXPECT_THROW(prefs.SetString("bad", "\xff\xfe"), std::invalid_argument);
    EXPECT_THROW(prefs.SetInt("\xc3", 1), std::invalid_argument);
    EXPECT_FALSE(prefs.HasKey("bad"));
    EXPECT_TRUE(prefs.Save());  // nothing invalid got in, so the file can always be written
}

TEST_F(PrefsTest, NothingReachesTheFileBeforeSave) {
    Prefs prefs(path, log);
    prefs.SetInt("ratedApp", 1);
    // Neither the constructor nor a setter may create the file.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(prefs.Save());
    EXPECT_THAT(dir.Names(), ElementsAre("prefs.json"));
}

TEST_F(PrefsTest, UnusableFileIsMovedAsideWithAWarningAndDefaults) {
    struct Case {
        const char* name;
        std::string content;
    };
    // Each file is unusable in another way, from broken syntax to a wrong type deep inside.
    // 4294967296 is 2^32, which would turn into 0 if it were cut to 32 bits, so the range has to
    // be checked before narrowing. The binary row gives its length because the text begins with a
    // zero byte.
    const Case cases[] = {
        {"not json", "{\"version\": 1, \"values\": {\"ratedApp\": {\"int\": 1"},
        {"empty", ""},
        {"binary", std::string("\x00\x01\x02", 3)},
        {"not an object", "[1, 2]"},
        {"unknown version", R"({"version": 99, "values": {}})"},
        {"untyped value", R"({"version": 1, "values": {"ratedApp": 1}})"},
        {"type and value differ", R"({"version": 1, "values": {"ratedApp": {"int": "one"}}})"},
        {"int too big", R"({"version": 1, "values": {"ratedApp": {"int": 4294967296}}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir caseDir;
        const std::string file = caseDir.File("prefs.json");
        WriteFileAtomic(file, c.content);
        // The capture is shared by the cases, so the count of one entry below holds only after a
        // clear.
        capture->Clear();

        Prefs prefs(file, log);
        EXPECT_FALSE(prefs.HasKey("ratedApp"));
        ASSERT_EQ(capture->Entries().size(), 1u);
        EXPECT_EQ(capture->Entries()[0].level, LogLevel::Warning);
        // The warning has to name the file, so that a user can find what was set aside.
        EXPECT_THAT(capture->Entries()[0].line, HasSubstr(file));

        // The bad file is kept under another name, and the next save does not touch it.
        auto names = caseDir.Names();
        ASSERT_EQ(names.size(), 1u);
        EXPECT_THAT(names[0], StartsWith("prefs.json.corrupt-"));
        // The content is kept byte for byte, so the settings could still be rescued by hand.
        EXPECT_EQ(ReadTextFile(caseDir.File(names[0])), c.content);
        prefs.SetInt("ratedApp", 1);
        ASSERT_TRUE(prefs.Save());
        EXPECT_EQ(ReadTextFile(caseDir.File(names[0])), c.content);
        // A fresh instance proves that the store works normally again after the bad file was
        // moved.
        EXPECT_EQ(Prefs(file, log).GetInt("ratedApp"), 1);
    }
}

TEST_F(PrefsTest, FailedSaveIsLoggedAndRetried) {
    Prefs prefs(path, log);
    // Made after the Prefs object, so that it blocks the save and not the first load.
    std::filesystem::create_directory(path);  // a folder where the file should go
    prefs.SetString("languageSufix", "fr");
    EXPECT_FALSE(prefs.Save());
    ASSERT_EQ(capture->Entries().size(), 1u);
    EXPECT_EQ(capture->Entries()[0].level, LogLevel::Error);

    std::filesystem::remove_all(path);
    EXPECT_TRUE(prefs.Save());  // still dirty, so it writes now
    // The value set before the failed save is still written; a failure must not drop pending
    // changes.
    EXPECT_EQ(Prefs(path, log).GetString("languageSufix"), "fr");
}

}  // namespace
}  // namespace host
