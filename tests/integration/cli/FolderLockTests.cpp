// One process per data folder: while this test process holds a folder, every Orbilan process started on it says
// so, exits 1 and leaves the folder as it was.
#include "host/platform/FolderLock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../unit/platform/TestSupport.h"
#include "host/platform/Files.h"
#include "session/DiskData.h"

namespace orbilan {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Every file below the folder with its size and time of change.
std::map<std::string, std::tuple<uintmax_t, fs::file_time_type>> Contents(const fs::path& folder) {
    std::map<std::string, std::tuple<uintmax_t, fs::file_time_type>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Keyed by path, so two snapshots compare equal whatever order the iterator takes. The
        // time of change reveals a file rewritten at the same size; folders are entered with size
        // 0.
        files[entry.path().string()] = {entry.is_regular_file() ? entry.file_size() : 0, entry.last_write_time()};
    }
    return files;
}

class FolderLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Log log;
        // One stored list, so that the export at the end of the second test has something to
        // write.
        DiskData(data.Path().string(), 42, log)
            .SaveList(FollowerDDList{{std::make_shared<Follower>(Follower{.Id = 1, .Username = "ana"}),
                                      std::chrono::system_clock::now()}},
                      FileName::followers);
    }
    // Exit code, standard output and standard error of the executable with these words.
    std::tuple<int, std::string, std::string> Orbilan(const std::string& words) {
        // The output goes to the scratch folder, because files created in the data folder would
        // change what Contents compares.
        const std::string outFile = (scratch.Path() / "out.txt").string();
        const std::string errFile = (scratch.Path() / "err.txt").string();
        // The shell splits the words, so callers put their own quotes around paths. Input comes
        // from /dev/null, so a command that asks for something gets end of file and does not hang
        // the test.
        const std::string command = "ORBILAN_PASSWORD=pw '" + std::string(ORBILAN_EXECUTABLE) + "' " + words + " >'" +
                                    outFile + "' 2>'" + errFile + "' </dev/null";
        const int status = std::system(command.c_str());
        // -1 marks a run that did not exit normally, so it cannot be taken for one of the expected
        // codes.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, host::ReadTextFile(outFile).value_or(""),
                host::ReadTextFile(errFile).value_or("")};
    }

    host::testing::TempDir data;
    host::testing::TempDir scratch;
};

TEST_F(FolderLockTest, ASecondHolderInTheSameProcessIsRefusedUntilTheFirstLets) {
    // Held in an optional so that reset can release the lock in the middle of the test.
    std::optional<host::FolderLock> first(std::in_place, data.Path().string());
    try {
        host::FolderLock second(data.Path().string());
        FAIL() << "a second lock was taken";
    } catch (const host::FolderInUse& e) {
        // The holder is this very process, so the reported id must be its own.
        EXPECT_EQ(e.Pid(), ::getpid());
    }
    first.reset();
    EXPECT_NO_THROW(host::FolderLock again(data.Path().string()));
}

TEST_F(FolderLockTest, EveryCommandOnAHeldFolderSaysItIsInUseAndWritesNothing) {
    const std::string dir = data.Path().string();
    const std::string out = (scratch.Path() / "exports").string();
    const std::string shots = (scratch.Path() / "shots").string();
    const std::string message =
        "The data folder " + dir + " is in use by another Orbilan (process " + std::to_string(::getpid()) + ").";
    // The first two commands would create the shots and exports folders, which is checked after
    // the loop. The export at index 1 is run again at the end, so its place in the array matters.
    // The run command points at the local machine and needs no outside service.
    const std::string commands[] = {
        "--demo --headless --data-dir '" + dir + "' --shots '" + shots + "'",
        "export --data-dir '" + dir + "' --out '" + out + "'",
        "export --list --data-dir '" + dir + "'",
        "run --user someone --origin http://127.0.0.1:1 --data-dir '" + dir + "'",
        "history someone --data-dir '" + dir + "'",
    };
    {
        // Taken before the snapshot, so whatever the lock itself changes in the folder is already
        // part of it.
        host::FolderLock held(dir);
        const auto before = Contents(data.Path());
        for (const std::string& words : commands) {
            auto [code, stdoutText, stderrText] = Orbilan(words);
            EXPECT_EQ(code, 1) << words << "\n" << stdoutText << stderrText;
            EXPECT_THAT(stderrText, HasSubstr(message)) << words;
            EXPECT_EQ(Contents(data.Path()), before) << words;
        }
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(shots));
    }
    // Once the holder lets go, the next one runs.
    auto [code, stdoutText, stderrText] = Orbilan(commands[1]);
    // The same export that was refused above now succeeds, so the held lock was the only thing
    // that stopped it.
    EXPECT_EQ(code, 0) << stdoutText << stderrText;
    EXPECT_THAT(stdoutText, HasSubstr("followers-"));
}

}  // namespace
}  // namespace orbilan
