/*
 * Runs the export command inside the test process on a temporary data folder and checks the exit
 * code, the messages and the files it leaves in a second folder. SetUp stores the lists of two
 * accounts, one of them damaged; Run executes the command with fresh streams, and Written names
 * the files that came out. The tests share the rule that a damaged list or timeline is skipped and
 * turns the exit code to 1 while the good ones are still written. Some tests add a timeline or
 * damage a file themselves before they call Run.
 */
#include "main/ExportCommand.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../unit/platform/TestSupport.h"
#include "host/platform/Files.h"
#include "session/DiskData.h"
#include "session/StoredAccounts.h"
#include "session/export/ListExport.h"
#include "session/timeline/AccountTimeline.h"

namespace orbilan {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Each call makes a new object, so a mark set on one list's account does not show up in another
// list that holds the same id.
std::shared_ptr<Follower> Account(int64_t id, std::string name) {
    auto f = std::make_shared<Follower>();
    f->Id = id;
    f->Username = name;
    f->FullName = "Full " + name;
    return f;
}

// A device with two accounts: 42 ("demo.orbilan", named in the index) with five lists, and 77 (stored before the
// index existed) with a good list and a damaged one. Other files of the folder are no lists.
class ExportCommand : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string dir = data.Path().string();
        const auto when = std::chrono::system_clock::now() - std::chrono::hours(24);
        DiskData me(dir, 42, log);
        me.SaveList(FollowerDDList{{Account(1, "ana"), when}, {Account(2, "bo"), when}}, FileName::followers);
        me.SaveList(FollowerDDList{{Account(2, "bo"), when}}, FileName::new_followers);
        FollowerList viewers = {Account(3, "cy")};
        // Comes out as "new": true in the JSON export, which OneAccountByNameAsJson checks.
        viewers[0]->IsNewProfileViewer = true;
        me.SaveList(viewers, FileName::profile_viewers);
        auto story = std::make_shared<StoryItemDD>();
        story->Id = "s1";
        story->TakenAtTimestamp = 1700000000;
        // Two viewers of a single story, so the my_stories export has two entries, with ana first
        // at a count of 1.
        story->StoryViewers = {Account(1, "ana"), Account(3, "cy")};
        me.SaveList(StoryItemDDList{story}, FileName::my_stories);
        me.SaveList(FollowerDDList{{Account(3, "cy"), when}}, FileName::hidden_viewers);
        User user;
        user.Id = 42;
        user.Username = "demo.orbilan";
        RememberAccount(dir, user, log);

        // RememberAccount is not called for 77, so its exported files carry the number where those
        // of 42 carry the name.
        DiskData other(dir, 77, log);
        other.SaveList(FollowerDDList{{Account(5, "eve"), when}}, FileName::followers);
        // Written straight to the path of a list, so the command finds the file by its name but
        // cannot read it as a list.
        host::WriteFileAtomic(other.FilePath(FileName::lost_followers), std::string_view("ORBL\x01garbage"));

        // Neither name may pass for a list: the first has no account number in front, and the
        // second starts like 42's followers but goes on after the list name.
        host::WriteFileAtomic(dir + "/orbilan.log", std::string_view("log\n"));
        host::WriteFileAtomic(dir + "/42followers.unreadable-20260101T000000Z", std::string_view("old"));
    }

    int Run(std::vector<std::string> args) {
        // Emptied first, so a check after Run sees the output of that call alone. The environment
        // holds just a HOME that does not exist, which keeps the user's real folders out of the
        // test.
        out.str("");
        err.str("");
        return RunExportCommand(args, out, err, host::testing::FakeEnvironment({{"HOME", "/nonexistent-home"}}));
    }
    std::vector<std::string> Written() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(exports.Path())) names.push_back(e.path().filename().string());
        // The order of a directory iterator is unspecified, and the tests compare names by
        // position.
        std::sort(names.begin(), names.end());
        return names;
    }

    host::testing::TempDir data;
    host::testing::TempDir exports;
    host::Log log;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(ExportCommand, WritesEveryListOfEveryAccountAndSkipsTheDamagedOne) {
    const std::string damaged = data.Path().string() + "/77lost_followers";
    // One skipped list is enough for exit code 1, though the other six, five of 42 and one of 77,
    // are written.
    EXPECT_EQ(Run({"--data-dir", data.Path().string(), "--out", exports.Path().string()}), 1);
    const auto names = Written();
    ASSERT_EQ(names.size(), 6u) << out.str() << err.str();
    // In the sorted order of Written: a digit sorts before a letter, so followers-77- precedes
    // followers-demo. No format was given, so the files must be CSV.
    const std::vector<std::string> prefixes = {"followers-77-", "followers-demo.orbilan-",
                                               "hidden_viewers-demo.orbilan-", "my_stories-demo.orbilan-",
                                               "new_followers-demo.orbilan-", "profile_viewers-demo.orbilan-"};
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(names[i].starts_with(prefixes[i])) << names[i];
        EXPECT_TRUE(names[i].ends_with(".csv")) << names[i];
        EXPECT_THAT(out.str(), HasSubstr(names[i]));
    }
    EXPECT_THAT(err.str(), HasSubstr("skipped " + damaged));
    EXPECT_THAT(err.str(), HasSubstr("1 list was skipped, 6 written"));
    // Read only: the damaged file stays where it was, for the app to deal with at the next sign-in.
    EXPECT_TRUE(fs::exists(damaged));
}

TEST_F(ExportCommand, OneAccountByNameAsJson) {
    EXPECT_EQ(Run({"--data-dir", data.Path().string(), "--out", exports.Path().string(), "--account", "demo.orbilan",
                   "--format", "json"}),
              0)
        << err.str();
    const auto names = Written();
    ASSERT_EQ(names.size(), 5u);
    auto file = std::find_if(names.begin(), names.end(), [](const std::string& n) { return n.starts_with("my_stories"); });
    ASSERT_NE(file, names.end());
    auto json = nlohmann::json::parse(*host::ReadTextFile(exports.File(*file)));
    EXPECT_EQ(json["account"], "demo.orbilan");
    ASSERT_EQ(json["entries"].size(), 2u);
    EXPECT_EQ(json["entries"][0]["username"], "ana");
    EXPECT_EQ(json["entries"][0]["count"], 1);

    auto viewers = std::find_if(names.begin(), names.end(), [](const std::string& n) { return n.starts_with("profile_viewers"); });
    json = nlohmann::json::parse(*host::ReadTextFile(exports.File(*viewers)));
    EXPECT_EQ(json["entries"][0]["new"], true);
}

// The timeline leaves as two files per account: its events, one row each, and its counts per run. A damaged
// timeline is reported and skipped, and the device's file stays as it was.
TEST_F(ExportCommand, TheTimelineAsEventsAndRunsAndADamagedOneSkipped) {
    const std::string dir = data.Path().string();
    // Fixed days counted from the clock's epoch, so the expected times can be computed: day(0) is
    // 20000 days after it and day(2) is 20002.
    const auto day = [](int n) { return std::chrono::system_clock::time_point(std::chrono::hours(24 * (20000 + n))); };
    FollowerList followers = {Account(1, "ana")};
    const FollowerList none;
    // The three runs see ana, then ana and account 8, then ana again. The first run yields no
    // event for ana, as there is nothing earlier to compare it with; the second yields
    // started_following for 8 and the third stopped_following.
    for (int run = 0; run < 3; ++run) {
        // A spreadsheet would take a cell that begins with an equals sign for a formula, so the
        // CSV must put an apostrophe before this name. The JSON export must keep it as it is.
        if (run == 1) followers.push_back(Account(8, "=cmd"));
        if (run == 2) followers.pop_back();
        // A new AccountTimeline for each run, so the earlier followers have to come from what the
        // previous run stored and not from memory.
        AccountTimeline(dir, 42, log).AppendRun(TimelineRun{day(run), followers, none, none, none, none,
                                                            RunCountsDD{.followers = int64_t(followers.size()), .likes = 9}});
    }

    ASSERT_EQ(Run({"--data-dir", dir, "--out", exports.Path().string(), "--account", "42"}), 0) << err.str();
    // Looks a file up by both ends of its name, as the part between varies. The extension matters
    // once the JSON files lie beside the CSV ones. An empty string means no match, hence the check
    // before the first file is read.
    auto named = [&](const std::string& prefix, const std::string& extension) {
        for (const std::string& n : Written()) {
            if (n.starts_with(prefix) && n.ends_with(extension)) return exports.File(n);
        }
        return std::string();
    };
    ASSERT_NE(named("timeline-demo.orbilan-", ".csv"), "") << out.str();
    EXPECT_EQ(*host::ReadTextFile(named("timeline-demo.orbilan-", ".csv")),
              "id,username,event,time\r\n8,'=cmd,started_following," + Iso8601Local(day(1)) + "\r\n8,'=cmd,stopped_following," +
                  Iso8601Local(day(2)) + "\r\n");
    const std::string runs = *host::ReadTextFile(named("runs-demo.orbilan-", ".csv"));
    EXPECT_THAT(runs, ::testing::StartsWith("time,followers,followings,new_followers,lost_followers,blocked,"
                                            "profile_viewers,secret_admirers,story_views,posts,likes\r\n"));
    // The row of the second run: 2 followers, 1 new follower and 9 likes. The test sets only
    // followers and likes in the counts, so the 1 has to come from comparing the lists.
    EXPECT_THAT(runs, HasSubstr(Iso8601Local(day(1)) + ",2,0,1,0,0,0,0,0,0,9\r\n"));

    ASSERT_EQ(Run({"--data-dir", dir, "--out", exports.Path().string(), "--account", "42", "--format", "json"}), 0);
    const auto json = nlohmann::json::parse(*host::ReadTextFile(named("timeline-demo.orbilan-", ".json")));
    EXPECT_EQ(json["list"], "timeline");
    ASSERT_EQ(json["entries"].size(), 2u);
    EXPECT_EQ(json["entries"][1], (nlohmann::json{{"id", 8}, {"username", "=cmd"}, {"event", "stopped_following"},
                                                  {"time", Iso8601Local(day(2))}}));

    const std::string events = AccountTimeline(dir, 42, log).EventsPath();
    auto bytes = host::ReadFile(events).value();
    // Flips one bit of the last byte. The length stays the same, so the damage can only be noticed
    // from the content.
    bytes.back() ^= 0x40;
    host::WriteFileAtomic(events, bytes);
    EXPECT_EQ(Run({"--data-dir", dir, "--out", exports.Path().string(), "--account", "42"}), 1);
    EXPECT_THAT(err.str(), HasSubstr("skipped the timeline of demo.orbilan: "));
    EXPECT_EQ(host::ReadFile(events).value(), bytes);
}

TEST_F(ExportCommand, ListNamesTheAccountsAndTheirLists) {
    // Listing reports the damaged list in its text and still exits with 0, unlike an export that
    // has to skip it.
    EXPECT_EQ(Run({"--list", "--data-dir", data.Path().string()}), 0);
    const std::string text = out.str();
    EXPECT_THAT(text, HasSubstr("42 demo.orbilan\n  followers: 2 entries\n  new_followers: 1 entry\n"));
    EXPECT_THAT(text, HasSubstr("77 (name unknown)\n  followers: 1 entry\n  lost_followers: damaged"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("unreadable")));
}

// A damaged index loses no name: each account's own name file still names it, and the next sign-in keeps the
// damaged file aside, warns, and writes the index again with every account.
TEST_F(ExportCommand, ADamagedAccountIndexIsKeptAsideAndRebuiltFromTheAccountsOwnFiles) {
    const std::string dir = data.Path().string();
    User other;
    other.Id = 77;
    other.Username = "eve.second";
    // Has to come before the index is damaged: this call stores the name of 77, which must be
    // recovered further down.
    RememberAccount(dir, other, log);
    const std::string index = dir + "/" + ACCOUNT_INDEX_FILE;
    // Valid JSON cut off in the middle of a key, as after an interrupted write.
    host::WriteFileAtomic(index, std::string_view("[{\"id\": 42, \"usern"));

    // Listing finds both names but leaves the damaged index where it is; the RememberAccount call
    // below is what moves it.
    EXPECT_EQ(Run({"--list", "--data-dir", dir}), 0);
    EXPECT_THAT(out.str(), HasSubstr("42 demo.orbilan\n"));
    EXPECT_THAT(out.str(), HasSubstr("77 eve.second\n"));

    auto sink = std::make_shared<host::CaptureSink>();
    log.AddSink(sink);
    User me;
    me.Id = 42;
    me.Username = "demo.orbilan";
    RememberAccount(dir, me, log);
    EXPECT_TRUE(sink->Contains("The account index " + index + " is unreadable; moved to " + index + ".unreadable-"))
        << sink->AllText();
    std::vector<std::string> aside;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().starts_with("accounts.json.unreadable-")) aside.push_back(e.path().string());
    }
    // Exactly one file set aside, with the damaged text unchanged, so nothing of the old index is
    // lost.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(*host::ReadTextFile(aside[0]), "[{\"id\": 42, \"usern");
    const auto rebuilt = nlohmann::json::parse(*host::ReadTextFile(index));
    // Only 42 is remembered again above, so the entry of 77 shows that the rebuild read the other
    // account's name too.
    EXPECT_EQ(rebuilt, nlohmann::json::parse(R"([{"id": 42, "username": "demo.orbilan"}, {"id": 77, "username": "eve.second"}])"));
    EXPECT_EQ(Run({"--data-dir", dir, "--account", "eve.second", "--out", exports.Path().string()}), 1)
        << "found by name; its damaged list is still skipped";
    EXPECT_THAT(err.str(), HasSubstr("1 list was skipped, 1 written"));
}

TEST_F(ExportCommand, WrongCommandLinesAndMissingData) {
    const std::string dir = data.Path().string();
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    // Code 2 is for a command line that cannot be understood, code 1 for a well-formed one that
    // finds no data or cannot write. The last case relies on /proc, where no folder can be
    // created, whoever runs the test.
    const std::vector<Case> cases = {
        {{"--format", "xml", "--data-dir", dir}, 2, "csv or json"},
        {{"--data-dir"}, 2, "needs a value"},
        {{"--verbose-please"}, 2, "unknown option"},
        {{"--data-dir", dir, "--account", "nobody"}, 1, "no stored lists of nobody"},
        {{"--data-dir", dir + "/missing"}, 1, "no data folder"},
        // After the demo, whose folder is gone: how to keep it.
        {{"--data-dir", dir + "/missing"}, 1, "run the demo with --data-dir DIR and export with --data-dir DIR"},
        // An export folder that cannot be made.
        {{"--data-dir", dir, "--account", "77", "--out", "/proc/no-such-place"}, 1, "cannot create the folder"},
    };
    for (const Case& c : cases) {
        // Run empties the error stream, so the message checked next belongs to this case.
        EXPECT_EQ(Run(c.args), c.code) << c.says;
        EXPECT_THAT(err.str(), HasSubstr(c.says));
    }
}

}  // namespace
}  // namespace orbilan
