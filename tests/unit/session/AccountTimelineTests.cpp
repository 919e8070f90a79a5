#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/platform/Files.h"
#include "session/timeline/AccountTimeline.h"
#include "session/timeline/TimelineSets.h"
#include "support/TempFolder.h"

namespace orbilan {
namespace {

using Kind = TimelineEventKind;
using Clock = std::chrono::system_clock;

constexpr int64_t OWNER = 900;

FollowerPtr Account(int64_t id, std::string name = "") {
    auto account = std::make_shared<Follower>();
    account->Id = id;
    account->Username = name.empty() ? "user" + std::to_string(id) : name;
    return account;
}

FollowerList Accounts(std::initializer_list<int64_t> ids) {
    FollowerList list;
    for (int64_t id : ids) list.push_back(Account(id));
    return list;
}

Clock::time_point Day(int day) { return Clock::time_point(std::chrono::seconds(1'700'000'000 + day * 86400)); }

// One run's lists, held so a TimelineRun can refer to them.
struct RunLists {
    FollowerList followers, followings, unavailable, profileViewers, storyViewers;
    TimelineRun At(Clock::time_point at, RunCountsDD counts = {}) const {
        counts.followers = static_cast<int64_t>(followers.size());
        counts.followings = static_cast<int64_t>(followings.size());
        return TimelineRun{at, followers, followings, unavailable, profileViewers, storyViewers, counts};
    }
};

std::vector<std::pair<Kind, Clock::time_point>> KindsAndDates(const std::vector<TimelineEventDD>& events) {
    std::vector<std::pair<Kind, Clock::time_point>> out;
    for (const auto& e : events) out.emplace_back(e.kind, e.at);
    return out;
}

class AccountTimelineTest : public ::testing::Test {
protected:
    void SetUp() override { log.AddSink(sink); }
    AccountTimeline Timeline() { return AccountTimeline(folder.Path().string(), OWNER, log); }
    std::vector<TimelineEventDD> Append(const RunLists& lists, int day) { return Timeline().AppendRun(lists.At(Day(day))); }

    test::TempFolder folder;
    host::Log log;
    std::shared_ptr<host::CaptureSink> sink = std::make_shared<host::CaptureSink>();
};

// An account follows, leaves, comes back and blocks: four events in order, each at its run, found through the
// index and through a full read alike; the first run is a counts row only.
TEST_F(AccountTimelineTest, FollowLeaveComeBackBlock) {
    RunLists lists;
    lists.followers = Accounts({1, 2, 3});
    EXPECT_TRUE(Append(lists, 0).empty());
    lists.followers.push_back(Account(7, "fan.seven"));
    EXPECT_EQ(Append(lists, 1).size(), 1u);
    lists.followers.pop_back();
    Append(lists, 2);
    lists.followers.push_back(Account(7, "fan.seven"));
    Append(lists, 3);
    lists.followers.pop_back();
    lists.unavailable = {Account(7, "fan.seven")};
    Append(lists, 4);

    AccountTimeline timeline = Timeline();
    const std::vector<TimelineEventDD> events = timeline.ReadEvents(7);
    EXPECT_EQ(KindsAndDates(events), (std::vector<std::pair<Kind, Clock::time_point>>{
                                         {Kind::StartedFollowing, Day(1)},
                                         {Kind::StoppedFollowing, Day(2)},
                                         {Kind::CameBack, Day(3)},
                                         {Kind::BecameUnavailable, Day(4)}}));
    EXPECT_EQ(events[0].username, "fan.seven");
    EXPECT_TRUE(timeline.ReadEvents(1).empty());
    EXPECT_EQ(timeline.ReadAllEvents(), events);

    const std::vector<RunCountsDD> runs = timeline.ReadRuns();
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].at, Day(0));
    EXPECT_EQ(runs[0].followers, 3);
    EXPECT_EQ(runs[0].newFollowers, 0);
    EXPECT_EQ(runs[1].newFollowers, 1);
    EXPECT_EQ(runs[2].lostFollowers, 1);
    EXPECT_EQ(runs[3].newFollowers, 1);
    EXPECT_EQ(runs[4].blocked, 1);
    EXPECT_EQ(runs[4].lostFollowers, 0);
    EXPECT_EQ(timeline.FindAccount("FAN.Seven"), 7);
    EXPECT_EQ(timeline.FindAccount("nobody"), std::nullopt);
}

struct CompareCase {
    const char* name;
    RunLists before;
    TimelineSets extra;  // joined to the sets of `before`
    RunLists now;
    std::vector<std::pair<int64_t, Kind>> events;
};
void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

class CompareRunTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareRunTest, EventsAndTheirSets) {
    const CompareCase& c = GetParam();
    TimelineSets previous = StartingSets(c.before.At(Day(0)));
    previous.unavailable.insert(c.extra.unavailable.begin(), c.extra.unavailable.end());
    previous.formerFollowers.insert(c.extra.formerFollowers.begin(), c.extra.formerFollowers.end());
    const TimelineRun run = c.now.At(Day(1));
    const std::vector<TimelineEventDD> events = CompareRun(previous, run);
    std::vector<std::pair<int64_t, Kind>> got;
    for (const auto& e : events) got.emplace_back(e.accountId, e.kind);
    EXPECT_EQ(got, c.events);

    // The events carry every change: replayed, they give this run's lists.
    TimelineSets replayed = previous;
    for (const auto& e : events) ApplyEvent(replayed, e);
    const TimelineSets now = StartingSets(run);
    EXPECT_EQ(replayed.followers, now.followers);
    EXPECT_EQ(replayed.followings, now.followings);
    for (int64_t id : now.storyViewers) EXPECT_TRUE(replayed.storyViewers.contains(id));
}

const CompareCase COMPARE_CASES[] = {
    {"NothingChanged", {Accounts({1, 2}), Accounts({2})}, {}, {Accounts({2, 1}), Accounts({2})}, {}},
    {"FollowedAndUnfollowedByTheUser",
     {Accounts({1}), Accounts({1, 2})}, {}, {Accounts({1}), Accounts({1, 3})},
     {{3, Kind::YouFollowed}, {2, Kind::YouUnfollowed}}},
    // A blocking account vanishes from both lists; it neither left nor was unfollowed.
    {"BlockedMutual",
     {Accounts({1, 2}), Accounts({2})}, {}, {Accounts({1}), {}, Accounts({2})},
     {{2, Kind::BecameUnavailable}}},
    // A lookup that finds no profile while the account is still listed is not believed.
    {"UnavailableButListed", {Accounts({1}), {}}, {}, {Accounts({1}), {}, Accounts({1})}, {}},
    {"UnblockedAndFollowsAgain",
     {Accounts({1}), {}}, {.unavailable = {5}, .formerFollowers = {5}}, {Accounts({1, 5}), Accounts({5})},
     {{5, Kind::AvailableAgain}, {5, Kind::CameBack}, {5, Kind::YouFollowed}}},
    {"ViewersFirstSeenOnce",
     {Accounts({1}), {}, {}, Accounts({4}), Accounts({1})}, {},
     {Accounts({1}), {}, {}, Accounts({4, 6, 6}), Accounts({1, 8, 1, 8})},
     {{8, Kind::FirstViewedStory}, {6, Kind::FirstViewedProfile}}},
    {"ListedTwiceCountsOnce", {{}, {}}, {}, {Accounts({3, 3}), {}}, {{3, Kind::StartedFollowing}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CompareRunTest, ::testing::ValuesIn(COMPARE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A run with a few changes among many followers writes about those changes, not the list.
TEST_F(AccountTimelineTest, AppendWritesWhatChanged) {
    RunLists lists;
    for (int64_t id = 1; id <= 20000; ++id) lists.followers.push_back(Account(100000 + id));
    Append(lists, 0);
    lists.followers.resize(19997);
    lists.followers.push_back(Account(5));

    AccountTimeline timeline = Timeline();
    const size_t eventsBefore = std::filesystem::file_size(timeline.EventsPath());
    EXPECT_EQ(timeline.AppendRun(lists.At(Day(1))).size(), 4u);
    const uint64_t eventBytes = std::filesystem::file_size(timeline.EventsPath()) - eventsBefore;
    EXPECT_LT(eventBytes, 200u);
    // The events, a counts row, four index slots and its header.
    EXPECT_LT(timeline.BytesWritten(), eventBytes + 200);
}

// The index is rebuilt when it is lost or stale and grows past its first table; every account's history reads
// the same through it as through the whole file.
TEST_F(AccountTimelineTest, IndexRebuiltAndGrown) {
    RunLists lists;
    Append(lists, 0);
    for (int round = 1; round <= 3; ++round) {
        for (int64_t id = 1; id <= 400; ++id) lists.followers.push_back(Account(round * 1000 + id));
        Append(lists, round);
    }
    std::filesystem::remove(Timeline().IndexPath());
    lists.followers.erase(lists.followers.begin(), lists.followers.begin() + 10);
    Append(lists, 4);

    AccountTimeline timeline = Timeline();
    EXPECT_EQ(KindsAndDates(timeline.ReadEvents(1001)),
              (std::vector<std::pair<Kind, Clock::time_point>>{{Kind::StartedFollowing, Day(1)},
                                                               {Kind::StoppedFollowing, Day(4)}}));
    EXPECT_EQ(KindsAndDates(timeline.ReadEvents(3400)),
              (std::vector<std::pair<Kind, Clock::time_point>>{{Kind::StartedFollowing, Day(3)}}));
    EXPECT_EQ(timeline.ReadAllEvents().size(), 1210u);
}

// What a kill leaves behind: an append cut short, before or after its counts row, is the old or the new run.
TEST_F(AccountTimelineTest, KilledAppendLeavesTheOldOrTheNewRun) {
    RunLists lists;
    lists.followers = Accounts({1});
    Append(lists, 0);
    lists.followers = Accounts({1, 2});
    Append(lists, 1);
    AccountTimeline timeline = Timeline();
    const auto eventsAfterTwo = std::filesystem::file_size(timeline.EventsPath());

    // Killed after writing its events, before its counts row: the run never happened.
    {
        std::ofstream events(timeline.EventsPath(), std::ios::binary | std::ios::app);
        events << std::string("\x0b\x01garbage", 9);
    }
    EXPECT_EQ(timeline.ReadEvents(2).size(), 1u);
    EXPECT_EQ(timeline.ReadRuns().size(), 2u);
    lists.followers = Accounts({1});
    Append(lists, 2);
    EXPECT_EQ(KindsAndDates(Timeline().ReadEvents(2)),
              (std::vector<std::pair<Kind, Clock::time_point>>{{Kind::StartedFollowing, Day(1)},
                                                               {Kind::StoppedFollowing, Day(2)}}));
    EXPECT_GT(std::filesystem::file_size(timeline.EventsPath()), eventsAfterTwo);

    // Killed after its counts row, before the index: the index no longer matches and is not believed.
    const std::string index = timeline.IndexPath();
    const auto stale = host::ReadFile(index).value();
    lists.followers = Accounts({1, 2});
    Append(lists, 3);
    host::WriteFileAtomic(index, stale);
    EXPECT_EQ(Timeline().ReadEvents(2).size(), 3u);
    lists.followers = Accounts({1});
    Append(lists, 4);
    EXPECT_EQ(Timeline().ReadEvents(2).size(), 4u);
    EXPECT_FALSE(sink->Contains("unreadable"));
}

// A damaged event is moved aside with the file; the events before it are kept and the timeline goes on.
TEST_F(AccountTimelineTest, DamagedEventsAreKeptAsideAndTheRestRead) {
    RunLists lists;
    Append(lists, 0);
    lists.followers = Accounts({1});
    Append(lists, 1);
    lists.followers = Accounts({1, 2});
    Append(lists, 2);
    AccountTimeline timeline = Timeline();
    auto bytes = host::ReadFile(timeline.EventsPath()).value();
    bytes[bytes.size() - 6] ^= 0x5A;  // inside the second event
    host::WriteFileAtomic(timeline.EventsPath(), bytes);

    EXPECT_TRUE(timeline.ReadEvents(2).empty());
    EXPECT_EQ(timeline.ReadEvents(1).size(), 1u);
    EXPECT_TRUE(sink->Contains("unreadable")) << sink->AllText();
    size_t aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        aside += entry.path().filename().string().find("timeline_events.unreadable") != std::string::npos;
    }
    EXPECT_EQ(aside, 1u);

    lists.followers = Accounts({2});
    Append(lists, 3);
    EXPECT_EQ(KindsAndDates(Timeline().ReadEvents(1)),
              (std::vector<std::pair<Kind, Clock::time_point>>{{Kind::StartedFollowing, Day(1)},
                                                               {Kind::StoppedFollowing, Day(3)}}));
}

// Without the id sets of an earlier run nothing can be compared: the run is a starting point again.
TEST_F(AccountTimelineTest, LostSnapshotMakesTheNextRunAStartingPoint) {
    RunLists lists;
    lists.followers = Accounts({1});
    Append(lists, 0);
    std::filesystem::remove(Timeline().SnapshotPath());
    lists.followers = Accounts({1, 2});
    EXPECT_TRUE(Append(lists, 1).empty());
    lists.followers = Accounts({2});
    EXPECT_EQ(Append(lists, 2).size(), 1u);
    EXPECT_EQ(Timeline().ReadRuns().size(), 3u);
}

}  // namespace
}  // namespace orbilan
