#include "main/RunCommand.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../unit/platform/TestSupport.h"
#include "host/platform/Files.h"
#include "session/DiskData.h"
#include "sim/Simulator.h"

namespace orbilan {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

class RunCommand : public ::testing::Test {
protected:
    void SetUp() override {
        scenario = sim::Scenario::FromFile(std::string(ORBILAN_RESOURCE_DIR) + "/scenarios/demo.json");
        simulator = std::make_unique<sim::Simulator>(scenario);
        simulator->Start();
    }
    int Run(std::vector<std::string> args, const std::string& stdinText, std::map<std::string, std::string> env = {}) {
        std::istringstream in(stdinText);
        out.str("");
        err.str("");
        return RunAnalysisCommand(args, in, out, err, false, host::testing::FakeEnvironment(env));
    }
    std::vector<std::string> Args(const std::string& user) {
        return {"--user", user, "--origin", simulator->Origin(), "--data-dir", data.Path().string()};
    }

    sim::Scenario scenario;
    std::unique_ptr<sim::Simulator> simulator;
    host::testing::TempDir data;
    std::ostringstream out;
    std::ostringstream err;
};

// A daily job: signs in, runs, prints the dashboard, and stores the new followers as leaving their screen does.
TEST_F(RunCommand, SignsInRunsPrintsTheDashboardAndStoresTheHistories) {
    ASSERT_EQ(Run(Args(scenario.me.username), scenario.password + "\n"), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("New followers: "));
    EXPECT_THAT(out.str(), HasSubstr("You don't follow back: "));
    EXPECT_THAT(out.str(), HasSubstr("run: stored "));
    host::Log log;
    const DiskData store(data.Path().string(), scenario.me.id, log);
    EXPECT_FALSE(store.LoadList<FollowerDD>(FileName::new_followers).empty());
    EXPECT_EQ(store.LoadList<FollowerDD>(FileName::followers).size(), store.LoadList<FollowerDD>(FileName::new_followers).size());
    // The password was typed into the form only: nothing printed or stored holds it.
    EXPECT_THAT(out.str() + err.str(), Not(HasSubstr(scenario.password)));
    EXPECT_THAT(host::ReadTextFile(data.File("orbilan.log")).value_or(""), Not(HasSubstr(scenario.password)));

    // The environment variable serves as well, and the next run compares against what the first stored.
    ASSERT_EQ(Run(Args(scenario.me.username), "", {{"ORBILAN_PASSWORD", scenario.password}}), 0) << err.str();
}

TEST_F(RunCommand, FailuresEndWithTheirReason) {
    struct Case {
        std::vector<std::string> args;
        std::string stdinText;
        int code;
        const char* says;
    };
    const std::string dir = data.Path().string();
    const std::vector<Case> cases = {
        {Args(scenario.me.username), "not-the-password\n", 1, "sign-in failed: "},
        {{"--user", "x", "--origin", "http://127.0.0.1:1", "--data-dir", dir}, "pw\n", 1, "sign-in failed: "},
        {{"--user", "x", "--password", "pw"}, "", 2, "never taken from the command line"},
        {{"--user", "x", "--password=pw"}, "", 2, "never taken from the command line"},
        {{"--origin", "http://127.0.0.1:1"}, "pw\n", 2, "--user is needed"},
        {Args(scenario.me.username), "", 2, "no password"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args, c.stdinText), c.code) << c.says;
        EXPECT_THAT(err.str(), HasSubstr(c.says));
    }
}

// Everything a run leaves behind, for the canary check: each file of the data folder (the log included).
std::string EveryFileOf(const fs::path& folder) {
    std::string all;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) all += host::ReadTextFile(entry.path().string()).value_or("") + "\n";
    }
    return all;
}

class RunWithSignInSteps : public RunCommand {
protected:
    // The simulator again, with this scenario.
    void Serve(sim::Scenario changed) {
        scenario = std::move(changed);
        simulator = std::make_unique<sim::Simulator>(scenario);
        simulator->Start();
    }
};

// A daily job signs in once with the password; the next runs take the kept session, and only an ended session
// needs the password again. The password is kept nowhere: not in the session file, the log or the console.
TEST_F(RunWithSignInSteps, TheKeptSessionRunsWithoutThePasswordUntilItEnds) {
    sim::Scenario canary = scenario;
    canary.password = "canary-Pw-5521";
    Serve(canary);
    std::string console;
    ASSERT_EQ(Run(Args(scenario.me.username), scenario.password + "\n"), 0) << err.str();
    console += out.str() + err.str();

    const fs::path kept = data.Path() / ("session-" + std::to_string(scenario.me.id) + ".json");
    ASSERT_TRUE(fs::exists(kept));
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    ASSERT_EQ(Run(Args(scenario.me.username), ""), 0) << err.str();
    console += out.str() + err.str();
    EXPECT_EQ(simulator->Requests(sim::Endpoint::Login).size(), 1u) << "the second run sent the password";

    simulator->ExpireSessions();
    EXPECT_EQ(Run(Args(scenario.me.username), ""), 1);
    EXPECT_THAT(err.str(), HasSubstr("kept session of " + scenario.me.username + " has ended"));
    console += out.str() + err.str();
    ASSERT_EQ(Run(Args(scenario.me.username), "", {{"ORBILAN_PASSWORD", scenario.password}}), 0) << err.str();
    console += out.str() + err.str();

    EXPECT_THAT(console, Not(HasSubstr("canary")));
    EXPECT_THAT(EveryFileOf(data.Path()), Not(HasSubstr("canary")));
    EXPECT_THAT(host::ReadTextFile(data.File("orbilan.log")).value_or(""), HasSubstr("Signed in with the kept session"));
}

TEST_F(RunWithSignInSteps, ATwoFactorCodeComesFromTheEnvironmentOrTheNextLine) {
    sim::Scenario guarded = scenario;
    guarded.twoFactor = sim::TwoFactor{.sms = true, .code = "123456"};
    Serve(guarded);
    struct Case {
        const char* name;
        std::string stdinText;
        std::map<std::string, std::string> env;
        int code;
        const char* says;  // on standard error
    };
    const std::string pw = scenario.password;
    const std::vector<Case> cases = {
        {"no code", pw + "\n", {}, 1, "the sign-in needs a code (Enter the 6-digit code we sent to the number ending in 12)"},
        {"wrong code in the environment", pw + "\n", {{"ORBILAN_CODE", "000000"}}, 1, "ORBILAN_CODE was refused"},
        {"a wrong line, then the right one", pw + "\n000000\n123456\n", {}, 0, "That code is not right"},
        {"the environment's code", "", {{"ORBILAN_PASSWORD", pw}, {"ORBILAN_CODE", "123456"}}, 0, ""},
    };
    for (const Case& c : cases) {
        // Each case signs in with the password: no session is kept from the one before.
        simulator->ExpireSessions();
        EXPECT_EQ(Run(Args(scenario.me.username), c.stdinText, c.env), c.code) << c.name << ": " << err.str();
        EXPECT_THAT(err.str(), HasSubstr(c.says)) << c.name;
    }
}

TEST_F(RunWithSignInSteps, AConfirmationSendsItsCodeBySmsAndTakesIt) {
    sim::Scenario confirm = scenario;
    confirm.confirmation = sim::Confirmation{.email = "d***@example.com", .phone = "+34 *** *** *12", .code = "654321"};
    Serve(confirm);
    ASSERT_EQ(Run(Args(scenario.me.username), scenario.password + "\n654321\n"), 0) << err.str();
    const auto challenge = simulator->Requests(sim::Endpoint::Challenge);
    ASSERT_GE(challenge.size(), 2u);
    EXPECT_EQ(challenge[1].body, "choice=0");

    sim::Scenario inApp = scenario;
    inApp.confirmation = sim::Confirmation{};
    Serve(inApp);
    fs::remove(data.Path() / ("session-" + std::to_string(scenario.me.id) + ".json"));
    EXPECT_EQ(Run(Args(scenario.me.username), scenario.password + "\n"), 1);
    EXPECT_THAT(err.str(), HasSubstr("Instagram wants to confirm it's you."));
}

// What a person sees on the console of the executable: warnings and errors by default, information lines with
// --verbose; the log file keeps information lines either way.
TEST(Console, DefaultAndVerboseLevels) {
    host::testing::TempDir data;
    auto run = [&](const std::string& extra) {
        const std::string outFile = data.File("out.txt");
        const std::string errFile = data.File("err.txt");
        const std::string command = "ORBILAN_PASSWORD=pw '" + std::string(ORBILAN_EXECUTABLE) +
                                    "' run --user someone --origin http://127.0.0.1:1 --data-dir '" +
                                    data.Path().string() + "' " + extra + " >'" + outFile + "' 2>'" + errFile + "' </dev/null";
        const int status = std::system(command.c_str());
        return std::tuple{status, host::ReadTextFile(outFile).value_or(""), host::ReadTextFile(errFile).value_or("")};
    };
    auto [status, out, err] = run("");
    EXPECT_NE(status, 0);
    EXPECT_THAT(out, Not(HasSubstr("[info]")));
    EXPECT_THAT(err, HasSubstr("[error] "));
    EXPECT_THAT(err, HasSubstr("orbilan run: sign-in failed"));
    const std::string logged = host::ReadTextFile(data.File("orbilan.log")).value_or("");
    EXPECT_THAT(logged, HasSubstr("[info]"));

    auto [verboseStatus, verboseOut, verboseErr] = run("--verbose");
    EXPECT_NE(verboseStatus, 0);
    EXPECT_THAT(verboseOut, HasSubstr("[info] "));
    EXPECT_THAT(verboseErr, HasSubstr("[error] "));
}

// An origin that is no web origin and a language the app has no texts for are wrong command lines for every
// command that takes them, the demo too: exit 2 before anything starts, saying which value is wrong.
TEST(CommandLine, AnOriginThatIsNoUrlOrAnUnknownLanguageIsAUsageError) {
    const host::testing::TempDir scratch;
    struct Case {
        const char* words;
        const char* says;
    };
    const Case cases[] = {
        {"--demo --headless --origin example.com", "--origin wants a web origin"},
        {"--demo --headless --language xx", "--language is one of en, da, de, es, fr, it, pt, tr, not xx"},
        {"--origin ftp://example.com", "--origin wants a web origin"},
        {"run --user someone --origin notaurl", "--origin wants a web origin"},
        {"run --user someone --origin http://127.0.0.1:1 --language klingon", "--language is one of"},
        {"chart --language xx", "--language is one of"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        const std::string outFile = (scratch.Path() / "out.txt").string();
        const std::string errFile = (scratch.Path() / "err.txt").string();
        const std::string command = "HOME='" + scratch.Path().string() + "' ORBILAN_PASSWORD=pw '" +
                                    std::string(ORBILAN_EXECUTABLE) + "' " + c.words + " --data-dir '" +
                                    (scratch.Path() / "data").string() + "' >'" + outFile + "' 2>'" + errFile +
                                    "' </dev/null";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_THAT(host::ReadTextFile(errFile).value_or(""), HasSubstr(c.says));
        EXPECT_FALSE(fs::exists(scratch.Path() / "data" / "orbilan.log")) << "nothing started";
    }
}

}  // namespace
}  // namespace orbilan
