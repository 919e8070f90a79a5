#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "host/platform/Files.h"
#include "host/platform/Log.h"

namespace host {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

// Long runs log every page body: the file must stay within its few rotated files, private like the lists.
TEST(LogFileTest, RotatesWithinItsBoundAndIsPrivate) {
    testing::TempDir dir;
    const std::string path = dir.File("orbilan.log");
    {
        // An older version left a file readable by others.
        WriteFileAtomic(path, std::string_view("[info] old line\n"));
        ::chmod(path.c_str(), 0644);
        FileSink sink(path, FileSink::Limits{.maxFileBytes = 1000, .olderFiles = 2, .maxLineBytes = 300});
        ASSERT_TRUE(sink.IsOpen());
        for (int i = 0; i < 500; ++i) sink.Write(LogLevel::Info, "line " + std::to_string(i) + std::string(40, '.'));
        sink.Write(LogLevel::Error, std::string(5000, 'b'));
        sink.Write(LogLevel::Info, "last line");
    }
    EXPECT_THAT(dir.Names(), ElementsAre("orbilan.log", "orbilan.log.1", "orbilan.log.2"));
    for (const std::string& name : dir.Names()) {
        EXPECT_EQ(ModeOf(dir.File(name)), 0600u) << name;
        EXPECT_LE(std::filesystem::file_size(dir.File(name)), 1000u) << name;
    }
    const std::string current = ReadTextFile(path).value();
    EXPECT_THAT(current, HasSubstr("[info] last line\n"));
    EXPECT_THAT(current, HasSubstr("[error] " + std::string(300, 'b') + "... (5000 characters)\n"));
    EXPECT_THAT(ReadTextFile(dir.File("orbilan.log.2")).value(), HasSubstr("line 4"));

    // A new sink goes on appending to the current file.
    FileSink again(path);
    again.Write(LogLevel::Warning, "after restart");
    EXPECT_THAT(ReadTextFile(path).value(), HasSubstr("[info] last line\n[warning] after restart\n"));
}

TEST(LogFileTest, ANewFileIsPrivate) {
    testing::TempDir dir;
    FileSink sink(dir.File("fresh.log"));
    sink.Write(LogLevel::Info, "hello");
    EXPECT_EQ(ModeOf(dir.File("fresh.log")), 0600u);
}

}  // namespace
}  // namespace host
