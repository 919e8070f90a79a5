// The headless demo on scenarios other than its own: every wait ends on what the app answered, the demo goes on
// to its closing line, and the exit code says whether the dashboard came with a finished run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/platform/Clock.h"
#include "main/DemoRunner.h"
#include "main/OrbilanApp.h"
#include "sim/Simulator.h"
#include "support/TempFolder.h"

namespace orbilan {
namespace {

namespace fs = std::filesystem;

// The code starts at -1, which matches neither exit code the tests expect, 0 or 1.
struct DemoRun {
    int code = -1;
    std::string out;
    std::string err;
    // A plain substring search over the whole standard output: it proves that a text was printed,
    // not where or how often.
    bool Says(const std::string& text) const { return out.find(text) != std::string::npos; }
};

// Each call gets its own simulator, data folder and pictures folder, so no account or file carries
// over between scenarios. The screenshots' folder belongs to the caller, because the tests look
// into it after this function has returned and the other folders are gone.
DemoRun RunDemo(const sim::Scenario& scenario, const fs::path& shots) {
    sim::Simulator simulator(scenario);
    simulator.Start();
    const test::TempFolder data("orbilan-demo-data");
    const test::TempFolder pictures("orbilan-demo-pictures");
    AppOptions options;
    options.headless = true;
    options.quiet = true;
    options.dataDir = data.Path().string();
    options.picturesDir = pictures.Path().string();
    options.exportDir = (pictures.Path() / "exports").string();
    options.serviceOrigin = simulator.Origin();
    options.systemLanguage = "en";
    options.clock = std::make_shared<host::VirtualClock>();
    DemoRun run;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    {
        // The inner scope destroys the app before the captured streams are read, so anything it
        // prints while closing down is part of the result too.
        OrbilanApp app(options);
        run.code = RunHeadlessDemo(app, DemoCredentials{scenario.me.username, scenario.password}, shots, DemoPacing::Fixed);
    }
    // Reading a capture also ends it and gives the stream back, which the next call needs before
    // it can start its own.
    run.out = ::testing::internal::GetCapturedStdout();
    run.err = ::testing::internal::GetCapturedStderr();
    return run;
}

// One closing line, the last, naming the screenshots' folder as an absolute path; no screen's internal name.
void ExpectAToldEnd(const DemoRun& run, const fs::path& shots) {
    EXPECT_EQ(run.err.find("gave up waiting"), std::string::npos) << run.err;
    // Starting the search at size - 2 steps over the final newline. For "a\nb\n", of size 4, it
    // starts at index 2, finds the newline at 1 and leaves "b\n". With a single line nothing is
    // found, and npos + 1 wraps to 0, which keeps the whole text.
    const std::string last = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
    // The newline belongs to the expected text, so the path has to end the line.
    EXPECT_NE(last.find("screenshots in " + fs::absolute(shots).lexically_normal().string() + "\n"), std::string::npos)
        << last;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        // Screenshot files are named after the screens, as in "UserUI.png", so the lines that
        // report them are exempt from the checks below.
        if (line.starts_with("demo: saved ")) continue;
        EXPECT_EQ(line.find("UI "), std::string::npos) << "a screen's internal name: " << line;
        EXPECT_EQ(line.find(" tab 0"), std::string::npos) << line;
        EXPECT_FALSE(line.ends_with(": ")) << "a label without its value: " << line;
    }
}

// Every scenario that comes with the app, the demo's own among them.
TEST(HeadlessDemo, EveryShippedScenarioEndsWithAClosingLine) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(ORBILAN_RESOURCE_DIR) / "scenarios")) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting makes the scenarios run in the same
    // order everywhere.
    std::sort(files.begin(), files.end());
    // Without a lower bound, a folder with no scenarios in it would pass with nothing checked.
    ASSERT_GE(files.size(), 3u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        // A new folder for each scenario, so a screenshot from an earlier one cannot satisfy the
        // check for the last screen.
        const test::TempFolder shots("orbilan-demo-shots");
        const DemoRun run = RunDemo(sim::Scenario::FromFile(file.string()), shots.Path());
        ExpectAToldEnd(run, shots.Path());
        // An account that asks a person for a code, or to confirm it in the service's app, ends the demo at the
        // sign-in, saying so.
        const nlohmann::json account = nlohmann::json::parse(std::ifstream(file)).at("account");
        // Only the key's presence counts, whatever its value. The closing line was checked before
        // this branch, so a demo that ends at the sign-in must print it as well.
        if (account.contains("twoFactor") || account.contains("confirmation")) {
            EXPECT_EQ(run.code, 1);
            EXPECT_TRUE(run.Says("demo: the sign-in asks for ") || run.Says("demo: sign-in failed")) << run.out;
            continue;
        }
        EXPECT_EQ(run.code, 0) << run.out << run.err;
        EXPECT_TRUE(fs::exists(shots / "TermsConditionsUI.png")) << "the demo went on to its last screen";
    }
}

// Small scenarios a user might write: what each part met is said, and the demo goes on.
TEST(HeadlessDemo, SmallScenariosTellWhatTheyMetAndGoOn) {
    // The json is the whole scenario; every text in says must appear in the output and every name
    // in shots must exist as a file.
    struct Case {
        const char* name;
        const char* json;
        std::vector<std::string> says;
        std::vector<std::string> shots;
    };
    // Most texts end in a newline to pin the end of the line: "Lost followers: 0\n" would not
    // match a longer line. The numbers follow from the scenario: postCount 3 gives "shows 3
    // posts", and a post count of 2 gives "2 of 2 posts".
    const Case cases[] = {
        {"nothing but the account",
         R"({"account": {"id": "5", "username": "solo", "password": "pw"}})",
         {"demo: your profile has no posts, so no engagement rate or average likes\n",
          "demo: no public follower, so a follower's profile is skipped\n", "demo: no posts to rank by likes\n",
          "Lost followers: 0\n"},
         {"UserUI.png", "PostsLikedMostLeastUI.png", "SettingsUI.png"}},
        {"a follower the service cannot find, a private one, a followed one",
         R"({"account": {"id": "5", "username": "solo", "password": "pw"},
             "accounts": [{"id": "11", "username": "gone.account"},
                          {"id": "12", "username": "locked.account", "isPrivate": true},
                          {"id": "13", "username": "open.account", "postCount": 3}],
             "followers": ["11", "12"], "followings": ["13"],
             "posts": {"count": 2},
             "faults": [{"endpoint": "profile", "key": "gone.account", "status": 404, "times": -1}]})",
         {"demo: the profile of gone.account could not be fetched\n",
          "demo: the profile of locked.account shows 0 posts (private: only followers see its posts)\n",
          "demo: the profile of open.account shows 3 posts\n", "demo: your profile shows 2 of 2 posts\n"},
         {"OtherUserUI-private.png", "OtherUserUI-followed.png", "PostUI.png"}},
        {"posts and pictures that never come",
         R"({"account": {"id": "5", "username": "solo", "password": "pw"},
             "followers": {"count": 3}, "strangers": 3, "posts": {"count": 4},
             "faults": [{"endpoint": "medias", "status": 500, "times": -1},
                        {"endpoint": "picture", "status": 404, "times": -1}]})",
         {"demo: your posts could not be downloaded\n"},
         {"ErrorUI-posts.png", "UserUI.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempFolder shots("orbilan-demo-shots");
        const DemoRun run = RunDemo(sim::Scenario::FromJson(c.json), shots.Path());
        // Zero is expected in every case, even where profiles, posts or pictures fail: such
        // failures are told in the output and do not change the exit code.
        EXPECT_EQ(run.code, 0) << run.out << run.err;
        ExpectAToldEnd(run, shots.Path());
        // These checks do not stop at the first failure, so one run reports all missing texts and
        // screenshots of a case.
        for (const std::string& text : c.says) EXPECT_TRUE(run.Says(text)) << text << "\n" << run.out;
        for (const std::string& shot : c.shots) EXPECT_TRUE(fs::exists(shots / shot)) << shot;
    }
}

}  // namespace
}  // namespace orbilan
