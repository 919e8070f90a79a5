// A process saving a large list is killed at random moments. The file is then always the old list or the new one,
// whole, and the next start leaves no temporary file behind. ORBILAN_CRASH_TRIALS sets the number of kills
// (scripts/crash-test.sh runs many).
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../../unit/platform/TestSupport.h"
#include "CrashLists.h"
#include "host/platform/Files.h"
#include "session/DiskData.h"

// POSIX leaves the declaration to the program; StartSaver hands it on so the child gets the test's
// environment.
extern char** environ;

namespace orbilan::crashtest {
namespace {

// The saver gets this number as its COUNT and GenerationOf demands exactly it, so a shorter list
// reads as -1. It must stay below 10,000,000, or ids would run into the next generation's.
constexpr int ENTRIES = 60'000;

// Returns without waiting for the child, so the caller must collect it with waitpid; -1 means that
// no child was started.
pid_t StartSaver(const std::string& folder, int generation) {
    const std::string gen = std::to_string(generation);
    const std::string count = std::to_string(ENTRIES);
    // The array ends in a null pointer and only borrows its text, so gen and count are named
    // strings that outlive the call.
    std::vector<char*> argv = {const_cast<char*>(CRASH_SAVER), const_cast<char*>(folder.c_str()),
                               const_cast<char*>(gen.c_str()), const_cast<char*>(count.c_str()), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, CRASH_SAVER, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// The generation the file holds, or -1 when it is not one whole generation.
int GenerationOf(const FollowerDDList& list) {
    if (list.size() != static_cast<size_t>(ENTRIES)) return -1;
    // Ids start at generation * 10,000,000 + 1, so a first id of 30,000,001 gives 3. The size
    // check above guarantees a first entry.
    const int generation = static_cast<int>(list.front().follower->Id / 10'000'000);
    const FollowerDDList expected = Generation(generation, ENTRIES);
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].follower->Id != expected[i].follower->Id ||
            list[i].follower->Username != expected[i].follower->Username ||
            list[i].timestamp != expected[i].timestamp) {
            return -1;
        }
    }
    return generation;
}

TEST(CrashSaveTest, AKilledSaveLeavesTheOldOrTheNewListAndNoTemporaryFile) {
    int trials = 12;
    // atoi gives 0 for text that is no number, which max turns into one kill.
    if (const char* wanted = std::getenv("ORBILAN_CRASH_TRIALS")) trials = std::max(1, std::atoi(wanted));
    host::testing::TempDir dir;
    host::Log log;
    auto capture = std::make_shared<host::CaptureSink>();
    log.AddSink(capture);
    const DiskData store(dir.Path().string(), ACCOUNT, log);
    store.SaveList(Generation(0, ENTRIES), FileName::followers);

    // How long one whole save takes here, so the kills spread over all of it.
    const auto started = std::chrono::steady_clock::now();
    pid_t timed = StartSaver(dir.Path().string(), 1);
    ASSERT_GT(timed, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(timed, &status, 0), timed);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // This includes starting the process and building the list, as the killed runs do, so a kill
    // can fall before, during or after the write.
    const auto saveTime = std::chrono::steady_clock::now() - started;
    int onDisk = 1;

    std::mt19937 random(static_cast<unsigned>(::getpid()));
    std::uniform_int_distribution<long long> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count());
    int kept = 0, replaced = 0, temporariesLeft = 0;
    for (int trial = 0; trial < trials; ++trial) {
        // With 1 on disk and the save of 2 killed early, the next trial saves 2 again.
        const int generation = onDisk + 1;
        pid_t pid = StartSaver(dir.Path().string(), generation);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(pid, SIGKILL);
        // Once collected, the child can write no more, so the folder stands still for the checks
        // below. Until then its pid stays reserved even if it has already finished, so the kill
        // cannot hit another process.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);

        // The next start.
        temporariesLeft += static_cast<int>(host::RemoveStaleTemporaries(dir.Path().string()));
        ASSERT_EQ(dir.Names(), std::vector<std::string>{"4242followers"}) << "trial " << trial;
        capture->Clear();
        const int found = GenerationOf(store.LoadList<FollowerDD>(FileName::followers));
        ASSERT_FALSE(capture->Contains("unreadable")) << capture->AllText();
        ASSERT_TRUE(found == onDisk || found == generation)
            << "trial " << trial << ": generation " << found << ", expected " << onDisk << " or " << generation;
        (found == onDisk ? kept : replaced) += 1;
        onDisk = found;
    }
    std::cout << "crash test: " << trials << " kills during saves of " << ENTRIES << " entries (a save takes "
              << std::chrono::duration_cast<std::chrono::milliseconds>(saveTime).count() << " ms): " << kept
              << " kept the old list, " << replaced << " the new one, " << temporariesLeft
              << " temporary files removed at the next start\n";
}

}  // namespace
}  // namespace orbilan::crashtest
