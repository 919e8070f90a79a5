#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/platform/Log.h"
#include "service/models/Follower.h"
#include "session/timeline/TimelineRecords.h"

namespace orbilan {

// What one published run hands the timeline.
struct TimelineRun {
    std::chrono::system_clock::time_point at;
    const FollowerList& followers;
    const FollowerList& followings;
    // Accounts the run found without a profile (the run's blocked accounts).
    const FollowerList& unavailable;
    const FollowerList& profileViewers;
    // The viewers listed for the current stories, in any order, repeats allowed.
    const FollowerList& storyViewers;
    // Every count but newFollowers, lostFollowers and blocked, which the timeline counts from its events.
    RunCountsDD counts;
};

// The timeline of one signed-in account in the private data folder: an append-only record of what changed
// between the account and every other account at each published run, and one row of counts per run. It is
// independent of the list files and never rewrites what it holds; a run appends about the size of its changes.
//
// Files, each "<owner id>" + the name: timeline_runs (the counts rows, which also commit each run),
// timeline_events (the events, each linked to the account's previous one), timeline_index (by account id: its
// newest event; a cache, rebuilt from the events when it is missing or does not match them) and
// timeline_snapshot (the id sets at some run, which with the events after it give the previous run's sets).
// A kill at any moment leaves the timeline of the last run committed or of the new one; a damaged part is moved
// aside (warned) and the rest read.
//
// Main thread only (one process per data folder).
class AccountTimeline {
public:
    AccountTimeline(std::string dataDirectory, int64_t ownerId, host::Log& log);

    // Every counts row, oldest first.
    std::vector<RunCountsDD> ReadRuns();
    // One account's events, oldest first, through the index: as fast among millions of events as among few.
    std::vector<TimelineEventDD> ReadEvents(int64_t accountId);
    // Every event in the order of the runs.
    std::vector<TimelineEventDD> ReadAllEvents();
    // The account whose newest event carries this user name (case-insensitive); reads every event.
    std::optional<int64_t> FindAccount(std::string_view username);

    // Appends one published run and yields its events. The first run of an account (or the first after its
    // id sets were lost) records only the counts row and the starting sets. Throws std::system_error when a
    // file cannot be written; the timeline then stays as the last committed run left it.
    std::vector<TimelineEventDD> AppendRun(const TimelineRun& run);

    // Bytes written since this object was made (for measurements).
    uint64_t BytesWritten() const { return bytesWritten_; }

    std::string RunsPath() const;
    std::string EventsPath() const;
    std::string IndexPath() const;
    std::string SnapshotPath() const;

private:
    struct Runs;
    struct Scan;
    Runs ReadRunsFile();
    // Every intact committed event with its offset. A damaged record and all after it are moved aside with the
    // file (warned), and the file keeps what came before.
    Scan ScanCommitted(const Runs& runs);
    std::string PathOf(std::string_view name) const;

    std::string folder_;
    int64_t ownerId_;
    host::Log& log_;
    uint64_t bytesWritten_ = 0;
};

// The ids of the accounts whose timeline is stored in the folder, ascending.
std::vector<int64_t> AccountsWithTimeline(const std::string& dataFolder);

}  // namespace orbilan
