/*
 * Runs the chart command inside the test process on a temporary data folder and checks its exit
 * code, its two streams and the picture it writes. Folder stores the account and its runs first;
 * Chart then puts the data folder in front of the arguments and keeps the output on the object.
 * Exit code 0 is success, 1 means there is nothing to draw or no such account, and 2 means the
 * command line itself is wrong.
 */
#include "main/ChartCommand.h"

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../unit/platform/TestSupport.h"
#include "host/platform/Files.h"
#include "host/platform/Picture.h"
#include "session/StoredAccounts.h"
#include "session/timeline/AccountTimeline.h"

namespace orbilan {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A folder with one account ("demo.orbilan", id 42) and as many daily runs as asked.
struct Folder {
    host::testing::TempDir data;
    host::Log log;

    explicit Folder(int runs) {
        User user;
        user.Id = 42;
        user.Username = "demo.orbilan";
        RememberAccount(data.Path().string(), user, log);
        AccountTimeline timeline(data.Path().string(), 42, log);
        const FollowerList none;
        const auto end = std::chrono::system_clock::now();
        for (int i = 0; i < runs; ++i) {
            RunCountsDD counts;
            counts.followers = 1000 + 5 * i;
            counts.followings = 400;
            // Oldest run first, the last one at the moment of setup. With 30 runs, i = 0 lies 29
            // days back with 1000 followers and i = 29 lies 0 days back with 1145.
            timeline.AppendRun(TimelineRun{end - std::chrono::hours(24) * (runs - 1 - i), none, none, none, none, none,
                                           counts});
        }
    }
    int Chart(std::vector<std::string> args) {
        args.insert(args.begin(), {"--data-dir", data.Path().string()});
        // The lookup finds no environment variable, so the machine's settings cannot change the
        // result. The streams are not cleared between calls, so they gather the output of each.
        return RunChartCommand(args, out, err, [](const char*) -> const char* { return nullptr; });
    }
    std::ostringstream out;
    std::ostringstream err;
};

TEST(ChartCommand, DrawsTheStoredRunsIntoAPicture) {
    Folder folder(30);
    const std::string png = (folder.data.Path() / "growth.png").string();
    ASSERT_EQ(folder.Chart({"--out", png, "--size", "900x1200", "--language", "de", "--range", "30d"}), 0)
        << folder.err.str();
    EXPECT_THAT(folder.out.str(), HasSubstr("30 runs of demo.orbilan"));
    const auto bytes = host::ReadFile(png);
    ASSERT_TRUE(bytes.has_value());
    const auto picture = host::DecodePicture(*bytes);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, 900);
    EXPECT_EQ(picture->height, 1200);
}

TEST(ChartCommand, SaysWhyThereIsNothingToDraw) {
    // A line needs two points: no run and a single run each fail with their own message and leave
    // no file.
    for (int runs : {0, 1}) {
        Folder folder(runs);
        EXPECT_EQ(folder.Chart({"--out", (folder.data.Path() / "g.png").string()}), 1);
        EXPECT_THAT(folder.err.str(), HasSubstr(runs == 0 ? "no stored runs" : "only one stored run"));
        EXPECT_FALSE(fs::exists(folder.data.Path() / "g.png"));
    }
}

TEST(ChartCommand, AWrongCommandLineIsAUsageError) {
    Folder folder(2);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--range", "2w"}, {"--size", "big"}, {"--size", "10x10"}, {"--language", "xx"}, {"--out"},
             {"--colour", "red"}}) {
        std::ostringstream err;
        EXPECT_EQ(folder.Chart(args), 2) << args[0];
    }
    EXPECT_EQ(folder.Chart({"--help"}), 0);
    EXPECT_THAT(folder.out.str(), HasSubstr("usage: orbilan chart"));
    EXPECT_EQ(folder.Chart({"--account", "someone.else"}), 1);
}

}  // namespace
}  // namespace orbilan
