// An account follows, leaves, comes back and blocks the user across four runs against the simulator. The
// account timeline tells all four, in order and with the date of each run, on the other-user screen, through
// `orbilan history` and in the export.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ListsHarness.h"
#include "host/scene/Text.h"
#include "main/ExportCommand.h"
#include "main/HistoryCommand.h"
#include "session/export/ListExport.h"
#include "sim/Simulator.h"
#include "support/SimPeople.h"
#include "ui/localization/DateText.h"
#include "ui/profile/OtherUserController.h"
#include "host/platform/Files.h"

namespace orbilan::test {
namespace {

using ::testing::HasSubstr;

// FAN lies outside the ids 400 to 405 of the "brook" accounts, so every timeline line about 410
// comes from the planned changes.
constexpr int64_t ME = 7300;
constexpr int64_t FAN = 410;

// Noon UTC of consecutive days, for example hour 24 * 20401 + 12 = 489636 since the epoch for
// Day(1). A day for each run gives each its own date, and noon keeps the second or so a run takes
// from crossing midnight in most time zones.
std::chrono::system_clock::time_point Day(int n) {
    return std::chrono::system_clock::time_point(std::chrono::hours(24 * (20400 + n)) + std::chrono::hours(12));
}

sim::Scenario FollowLeaveReturnBlock() {
    sim::Scenario s;
    s.seed = 9;
    s.now = 1'700'000'000;
    s.pageSize = 10;
    s.me = SimPerson(ME, "me.timeline", "Me");
    s.password = "pw-timeline-3";
    for (int64_t i = 0; i < 6; ++i) s.accounts.push_back(SimPerson(400 + i, "brook" + std::to_string(i), "Brook"));
    s.accounts.push_back(SimPerson(FAN, "fan.seven", "Fan Seven"));
    s.followers = {400, 401, 402};
    s.followings = {400, 403};
    // Applied one per AdvanceRun(), in the order of s.runs; the state at sign-in comes before the
    // first, with the fan not yet a follower. The last change uses vanished instead of
    // lostFollowers, which takes the profile away too and so is told as "became unavailable", not
    // as "stopped following".
    sim::RunChange follows, leaves, returns, blocks;
    follows.newFollowers.ids = {FAN};
    leaves.lostFollowers.ids = {FAN};
    returns.newFollowers.ids = {FAN};
    blocks.vanished.ids = {FAN};
    s.runs = {follows, leaves, returns, blocks};
    return s;
}

// What leaving the list screens stores, so each run compares with the one before as the app's daily use does.
void StoreLikeTheScreens(InstagramController& session) {
    session.SaveNewFollowers();
    session.SaveLostFollowers();
    session.SaveBlockedUsers();
}

TEST(TimelineOnSim, FollowLeaveComeBackBlockThroughTheScreenTheHistoryCommandAndTheExport) {
    sim::Simulator simulator(FollowLeaveReturnBlock());
    simulator.Start();
    ListsHarness app(simulator.Origin());
    // The dates in the timeline come from the app's clock, not from the scenario's now, so it is
    // set before signing in and again before each run.
    app.Clock().SetNow(Day(0));
    ASSERT_TRUE(app.SignIn("me.timeline", "pw-timeline-3"));
    InstagramController& session = app.Session();
    // The sign-in has its own lists to store, so that run 1 already has something to compare with.
    StoreLikeTheScreens(session);
    for (int run = 1; run <= 4; ++run) {
        SCOPED_TRACE(run);
        // The simulator and the clock both move on before the run starts, so the run sees the new
        // state and dates it with its own day. The wait for done keeps the next change from
        // arriving while this run still compares.
        simulator.AdvanceRun();
        app.Clock().SetNow(Day(run));
        bool done = false;
        app.StartRun(done);
        ASSERT_TRUE(app.RunUntil([&] { return done; }));
        StoreLikeTheScreens(session);
    }

    // The screen: the profile is gone, the history is not.
    OtherUserController* screen = OtherUserController::Open(app.Canvas(), "fan.seven");
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(app.RunUntil([&] { return screen->IsUnavailable(); }));
    app.Settle();
    host::Element* history = app.Canvas().GetCurrentNextBodyUI()->Find("Content/History");
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(history->ActiveSelf());
    // The empty first entry makes the index equal the number of the run.
    const std::string date[] = {"", LocalDateText(Day(1), "en"), LocalDateText(Day(2), "en"),
                                LocalDateText(Day(3), "en"), LocalDateText(Day(4), "en")};
    EXPECT_EQ(history->Find("Title")->GetComponent<host::Text>()->GetText(), "Your history with fan.seven");
    // The screen lists the newest event first, also within one run: the two events of day 1 stand
    // in the reverse of the order that the command and the export give them.
    EXPECT_EQ(history->Find("Events/Value")->GetComponent<host::Text>()->GetText(),
              date[4] + "  Became unavailable\n" + date[3] + "  Came back\n" + date[2] + "  Stopped following you\n" +
                  date[1] + "  First seen viewing your profile\n" + date[1] + "  Started following you")
        << "its follow is also a visit in the activity feed";

    // The command line and the export read the same timeline.
    const std::string data = (app.TempDir() / "data").string();
    std::ostringstream out, err;
    ASSERT_EQ(RunHistoryCommand(std::vector<std::string>{"fan.seven", "--data-dir", data}, out, err), 0) << err.str();
    // Each line's day and what happened; the time of day is the run's, a second or so after noon.
    const auto day = [](int n) { return Iso8601Local(Day(n)).substr(0, 10); };
    std::string said;
    std::istringstream printed(out.str());
    for (std::string line; std::getline(printed, line);) {
        // Cuts the time of day out of an event line. Such a line starts with two spaces, then ten
        // characters of date, the time, and two spaces before the words; "  DATE TIME  came back"
        // becomes "DATE  came back|". The heading has no indent and is kept whole. An indented
        // line without a second pair of spaces makes substr throw, which fails the test.
        said += line.starts_with("  ") ? line.substr(2, 10) + line.substr(line.find("  ", 2)) + "|" : line + "|";
    }
    EXPECT_EQ(said, "fan.seven (id 410) and me.timeline:|" + day(1) + "  started following you|" + day(1) +
                        "  first seen viewing your profile|" + day(2) + "  stopped following you|" + day(3) +
                        "  came back|" + day(4) + "  became unavailable|");

    const std::string exports = (app.TempDir() / "timeline-exports").string();
    // The stream still holds the output of the history command.
    out.str("");
    ASSERT_EQ(RunExportCommand(std::vector<std::string>{"--data-dir", data, "--out", exports, "--account",
                                                        std::to_string(ME)},
                               out, err),
              0)
        << err.str();
    std::string timeline;
    for (const auto& entry : std::filesystem::directory_iterator(exports)) {
        // The folder may hold other exported lists, so the file is found by the start of its name.
        // If there is none, the text stays empty and the comparison of the rows fails.
        if (entry.path().filename().string().starts_with("timeline-")) timeline = *host::ReadTextFile(entry.path().string());
    }
    std::string rows;
    std::istringstream lines(timeline);
    for (std::string line; std::getline(lines, line);) {
        // The comma after 410 keeps longer ids such as 4100 out. Cutting at the last comma removes
        // the date column: "410,fan.seven,came_back,DATE" becomes "410,fan.seven,came_back|". Rows
        // are joined as they stand in the file, so their order is checked too.
        if (line.starts_with("410,")) rows += line.substr(0, line.rfind(',')) + "|";
    }
    EXPECT_EQ(rows, "410,fan.seven,started_following|410,fan.seven,first_viewed_profile|410,fan.seven,stopped_following|"
                    "410,fan.seven,came_back|410,fan.seven,became_unavailable|");
    // Stops at the day, so a time of day after it in the column does not matter.
    EXPECT_THAT(timeline, HasSubstr("410,fan.seven,became_unavailable," + day(4)));
}

}  // namespace
}  // namespace orbilan::test
