#include "main/HistoryCommand.h"

#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../unit/platform/TestSupport.h"
#include "session/StoredAccounts.h"
#include "session/export/ListExport.h"
#include "session/timeline/AccountTimeline.h"

namespace orbilan {
namespace {

using ::testing::HasSubstr;

std::chrono::system_clock::time_point Day(int n) {
    return std::chrono::system_clock::time_point(std::chrono::hours(24 * (20000 + n)));
}

FollowerPtr Account(int64_t id, std::string name) {
    auto f = std::make_shared<Follower>();
    f->Id = id;
    f->Username = std::move(name);
    return f;
}

class HistoryCommand : public ::testing::Test {
protected:
    void SetUp() override {
        User me;
        me.Id = 42;
        me.Username = "demo.orbilan";
        RememberAccount(data.Path().string(), me, log);
        // Account 7 follows, leaves and follows again under a new name.
        const FollowerList none;
        const FollowerList runs[] = {{Account(1, "ana")}, {Account(1, "ana"), Account(7, "fan.old")},
                                     {Account(1, "ana")}, {Account(1, "ana"), Account(7, "Fan.New")}};
        for (int i = 0; i < 4; ++i) {
            AccountTimeline(data.Path().string(), 42, log)
                .AppendRun(TimelineRun{Day(i), runs[i], none, none, none, none, {}});
        }
    }
    int Run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return RunHistoryCommand(args, out, err, host::testing::FakeEnvironment({{"HOME", "/nonexistent-home"}}));
    }

    host::testing::TempDir data;
    host::Log log;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(HistoryCommand, PrintsOneAccountsEventsOldestFirstInEachFormat) {
    const std::string dir = data.Path().string();
    ASSERT_EQ(Run({"fan.new", "--data-dir", dir}), 0) << err.str();
    EXPECT_EQ(out.str(), "Fan.New (id 7) and demo.orbilan:\n  " + Iso8601Local(Day(1)) + "  started following you\n  " +
                             Iso8601Local(Day(2)) + "  stopped following you\n  " + Iso8601Local(Day(3)) +
                             "  came back\n");
    // By id too; an old name is no longer the account's.
    ASSERT_EQ(Run({"7", "--data-dir", dir, "--format", "csv"}), 0);
    EXPECT_THAT(out.str(), HasSubstr("id,username,event,time\r\n7,fan.old,started_following,"));
    EXPECT_EQ(Run({"fan.old", "--data-dir", dir}), 1);
    ASSERT_EQ(Run({"Fan.New", "--data-dir", dir, "--format", "json"}), 0);
    const auto json = nlohmann::json::parse(out.str());
    EXPECT_EQ(json["account"], "demo.orbilan");
    ASSERT_EQ(json["entries"].size(), 3u);
    EXPECT_EQ(json["entries"][2]["event"], "came_back");
}

TEST_F(HistoryCommand, UsageAndMissingData) {
    const std::string dir = data.Path().string();
    const struct {
        std::vector<std::string> args;
        int code;
        const char* says;
    } cases[] = {
        {{}, 2, "which account?"},
        {{"a", "b"}, 2, "unexpected b"},
        {{"a", "--format", "xml"}, 2, "text, csv or json"},
        {{"a", "--data-dir"}, 2, "needs a value"},
        {{"nobody", "--data-dir", dir}, 1, "nothing is stored about nobody"},
        {{"a", "--data-dir", dir + "/missing"}, 1, "no data folder"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), c.code) << c.says;
        EXPECT_THAT(err.str(), HasSubstr(c.says));
    }
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_THAT(out.str(), HasSubstr("usage: orbilan history NAME"));
}

}  // namespace
}  // namespace orbilan
