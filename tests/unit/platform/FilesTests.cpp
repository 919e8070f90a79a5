#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <system_error>

#include "TestSupport.h"
#include "host/platform/Files.h"

namespace host {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

TEST(FilesTest, AtomicWriteReplacesContentAndLeavesNoTemporaryFile) {
    testing::TempDir dir;
    const std::string path = dir.File("42followers");
    // Zero bytes and a line feed would be lost or changed if the content were handled as a C
    // string or as text.
    const std::vector<uint8_t> binary = {0x00, 0xff, 0x0a, 0x00, 0x7f};

    // 21 bytes are replaced by 5, so a write into the old file without truncation would leave a
    // visible tail.
    WriteFileAtomic(path, std::string_view("first, longer content"));
    WriteFileAtomic(path, binary);

    EXPECT_EQ(ReadFile(path), binary);
    EXPECT_THAT(dir.Names(), ElementsAre("42followers"));
    // Private data: nobody but the user may read it.
    auto perms = std::filesystem::status(path).permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);

    WriteFileAtomic(path, std::span<const uint8_t>{});
    // An empty file reads as an empty vector, which is distinct from the nullopt of a missing
    // file.
    EXPECT_EQ(ReadFile(path), std::vector<uint8_t>{});
}

// Makes writes beyond a size fail with EFBIG, as a full disk would, for as long as it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // The default action of SIGXFSZ ends the process, so it is ignored before the limit drops;
        // only then does an oversized write return an error.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back first, so that the low limit and the default signal action are never
        // in force together.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST(FilesTest, FailedWriteThrowsKeepsOldContentAndCleansUp) {
    testing::TempDir dir;
    const std::string path = dir.File("42stories");
    WriteFileAtomic(path, std::string_view("old list"));
    {
        // 10000 bytes cannot fit under 4096, so the write fails part of the way through. The scope
        // ends before the checks, which lifts the limit for the later writes.
        FileSizeLimit limit(4096);
        EXPECT_THROW(WriteFileAtomic(path, std::string(10000, 'n')), std::system_error);
    }
    EXPECT_EQ(ReadTextFile(path), "old list");
    EXPECT_THAT(dir.Names(), ElementsAre("42stories"));

    // A folder in the way: the rename cannot replace it, after the temporary file was fully written.
    std::filesystem::create_directory(dir.File("blocked"));
    std::filesystem::create_directory(dir.File("blocked") + "/inside");
    EXPECT_THROW(WriteFileAtomic(dir.File("blocked"), std::string_view("x")), std::system_error);
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("blocked")));
    EXPECT_THAT(dir.Names(), ElementsAre("42stories", "blocked"));

    try {
        WriteFileAtomic(dir.File("no-such-folder/file"), std::string_view("x"));
        FAIL() << "writing into a missing folder must throw";
    } catch (const std::system_error& error) {
        // The message has to name the path, or a log line would not tell which file failed;
        // EXPECT_THROW alone could not check that.
        EXPECT_NE(std::string(error.what()).find("no-such-folder/file"), std::string::npos) << error.what();
    }
}

TEST(FilesTest, ReadTellsMissingFromUnreadable) {
    testing::TempDir dir;
    EXPECT_EQ(ReadFile(dir.File("missing")), std::nullopt);
    EXPECT_EQ(ReadTextFile(dir.File("missing")), std::nullopt);
    EXPECT_THROW(ReadFile(dir.Path().string()), std::system_error);
    EXPECT_EQ(ReadFileEnd(dir.File("missing"), 8), std::nullopt);
    EXPECT_THROW(ReadFileEnd(dir.Path().string(), 8), std::system_error);

    // Bigger than one read buffer, to cover the read loop.
    std::string big(200 * 1024 + 7, 'a');
    big.back() = 'z';
    WriteFileAtomic(dir.File("big"), big);
    EXPECT_EQ(ReadTextFile(dir.File("big")), big);

    // The end of a file: its whole size and its last bytes, or all of it when it is shorter.
    const std::optional<FileEnd> end = ReadFileEnd(dir.File("big"), 3);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->size, big.size());
    EXPECT_EQ(end->tail, (std::vector<uint8_t>{'a', 'a', 'z'}));
    WriteFileAtomic(dir.File("short"), std::string("xy"));
    const std::optional<FileEnd> whole = ReadFileEnd(dir.File("short"), 8);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size, 2u);
    EXPECT_EQ(whole->tail, (std::vector<uint8_t>{'x', 'y'}));
}

TEST(FilesTest, MoveAsideKeepsEveryEarlierCopy) {
    testing::TempDir dir;
    const std::string path = dir.File("prefs.json");

    WriteFileAtomic(path, std::string_view("bad one"));
    auto first = MoveAside(path, "corrupt");
    WriteFileAtomic(path, std::string_view("bad two"));
    // The same path is moved aside twice, so the reason alone cannot make the new name unique.
    auto second = MoveAside(path, "../corrupt/");

    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_THAT(*first, StartsWith(path + ".corrupt-"));
    // A reason with path characters must not move the file elsewhere.
    EXPECT_THAT(*second, StartsWith(path + ".corrupt-"));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(ReadTextFile(*first), "bad one");
    EXPECT_EQ(ReadTextFile(*second), "bad two");
    EXPECT_EQ(dir.Names().size(), 2u);

    EXPECT_EQ(MoveAside(dir.File("missing"), "corrupt"), std::nullopt);
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// What killed saves leave behind goes at the next start; everything else in the folder stays.
TEST(FilesTest, StaleTemporariesAreRemovedAndNothingElse) {
    testing::TempDir dir;
    for (const char* name : {"42followers", "42followers.tmp-AbC123", "prefs.tmp-zzzzzz", "notes.tmp-1234567",
                             "x.tmp-12345", ".tmp-abcdef", "42new_followers.unreadable-20260101T000000Z"}) {
        WriteFileAtomic(dir.File(name), std::string_view("x"));
    }
    std::filesystem::create_directory(dir.Path() / "folder.tmp-abcdef");

    EXPECT_EQ(RemoveStaleTemporaries(dir.Path().string()), 2u);
    EXPECT_THAT(dir.Names(), ElementsAre(".tmp-abcdef", "42followers", "42new_followers.unreadable-20260101T000000Z",
                                         "folder.tmp-abcdef", "notes.tmp-1234567", "x.tmp-12345"));
    EXPECT_EQ(RemoveStaleTemporaries(dir.File("missing")), 0u);
}

}  // namespace
}  // namespace host
