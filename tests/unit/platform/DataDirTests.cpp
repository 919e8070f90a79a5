/*
 * Checks how the data folder is chosen, how it is created, and which file names it accepts. The
 * choice is tested as a pure lookup from a flag and a fake environment, so the machine's own
 * variables play no part. Creation and joining work on real temporary folders, since permissions
 * and existing files matter there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "TestSupport.h"
#include "host/platform/DataDir.h"

namespace host {
namespace {

TEST(DataDirTest, FolderPrecedence) {
    struct Case {
        const char* name;
        std::optional<std::string> flag;
        std::map<std::string, std::string> env;
        std::string expected;
    };
    const std::map<std::string, std::string> all = {
        {"ORBILAN_DATA_DIR", "/env/data"}, {"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}};
    const Case cases[] = {
        {"flag wins", "/flag/data", all, "/flag/data"},
        {"then the override variable", std::nullopt, all, "/env/data"},
        {"empty values count as absent", "", {{"ORBILAN_DATA_DIR", ""}, {"XDG_DATA_HOME", "/xdg"}}, "/xdg/orbilan"},
        {"relative XDG is ignored", std::nullopt, {{"XDG_DATA_HOME", "rel"}, {"HOME", "/home/u"}},
         "/home/u/.local/share/orbilan"},
        {"home fallback", std::nullopt, {{"HOME", "/home/u"}}, "/home/u/.local/share/orbilan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DataDir::DefaultFolder(c.flag, testing::FakeEnvironment(c.env)), c.expected);
    }
    // Without a flag or a variable there is nothing to derive a folder from, and that is an error,
    // not a guess.
    EXPECT_THROW(DataDir::DefaultFolder(std::nullopt, testing::FakeEnvironment({})), std::runtime_error);
}

TEST(DataDirTest, CreatesAPrivateFolderAndJoinsPlainNames) {
    testing::TempDir root;
    const std::string folder = root.File("a/b/orbilan");
    // The trailing slash has to be dropped: Path() is compared without it, and Join would
    // otherwise give a double slash.
    DataDir dataDir(folder + "/");

    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The mask leaves out special bits such as set-group-ID, which a new folder can inherit from
    // its parent.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_EQ(dataDir.Path(), folder);
    EXPECT_EQ(dataDir.Join("42new_followers"), folder + "/42new_followers");
    // Only the exact name ".." leaves the folder; a plain name may begin with two dots.
    EXPECT_EQ(dataDir.Join("..hidden"), folder + "/..hidden");

    DataDir again(folder);  // an existing folder is fine
    EXPECT_EQ(again.Path(), folder);

    std::filesystem::create_directory(root.File("file-parent"));
    std::ofstream(root.File("file-parent/plain")) << "x";
    EXPECT_THROW(DataDir(root.File("file-parent/plain")), std::runtime_error);
}

TEST(DataDirTest, JoinRefusesNamesThatLeaveTheFolder) {
    testing::TempDir root;
    DataDir dataDir(root.Path().string());
    // The last entry needs its explicit length of 3, because a view made from the bare literal
    // would end at the zero byte and be the harmless name "a".
    const std::string_view escapes[] = {"", ".", "..", "../prefs.json", "a/b", "/etc/passwd", "sub/../../x",
                                        "a\\..\\b", std::string_view("a\0b", 3)};
    for (auto name : escapes) {
        EXPECT_THROW(dataDir.Join(name), std::invalid_argument) << "name: " << name;
    }
}

}  // namespace
}  // namespace host
