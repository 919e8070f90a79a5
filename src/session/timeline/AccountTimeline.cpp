#include "session/timeline/AccountTimeline.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <utility>

#include "host/platform/Files.h"
#include "session/HistoryJournal.h"
#include "session/records/JournalCodec.h"
#include "session/timeline/TimelineEventFile.h"
#include "session/timeline/TimelineIndex.h"
#include "session/timeline/TimelineSets.h"

namespace orbilan {
namespace {

using timeline::EVENTS_HEADER_SIZE;
using timeline::EventRecord;
using timeline::TimelineIndex;
using timeline::UnZigZag;
using timeline::ZigZag;

constexpr std::string_view RUNS = "timeline_runs";
constexpr std::string_view EVENTS = "timeline_events";
constexpr std::string_view INDEX = "timeline_index";
constexpr std::string_view SNAPSHOT = "timeline_snapshot";
// The id sets are written again once the events after them outgrow this many times their size, so finding the
// previous run's sets reads a bounded tail while a run rarely rewrites the sets.
constexpr uint64_t SNAPSHOT_TAIL_FACTOR = 4;
constexpr uint64_t SNAPSHOT_TAIL_SLACK = 64 * 1024;

int64_t Seconds(std::chrono::system_clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
}

// The numbers of a counts row, in their stored order.
constexpr int64_t RunCountsDD::*COUNT_FIELDS[] = {
    &RunCountsDD::followers,      &RunCountsDD::followings,     &RunCountsDD::newFollowers,
    &RunCountsDD::lostFollowers,  &RunCountsDD::blocked,        &RunCountsDD::profileViewers,
    &RunCountsDD::secretAdmirers, &RunCountsDD::storyViews,     &RunCountsDD::posts,
    &RunCountsDD::likes,
};

// A row: varint end of the events file after the run, zigzag seconds, the counts as zigzag varints.
void EncodeRun(ByteWriter& out, const RunCountsDD& row, uint64_t eventsEnd) {
    out.Varint(eventsEnd);
    out.Varint(ZigZag(Seconds(row.at)));
    for (auto field : COUNT_FIELDS) out.Varint(ZigZag(row.*field));
}

RunCountsDD DecodeRun(ByteReader& in, uint64_t& eventsEnd) {
    RunCountsDD row;
    eventsEnd = in.Varint();
    row.at = std::chrono::system_clock::time_point(std::chrono::seconds(UnZigZag(in.Varint())));
    for (auto field : COUNT_FIELDS) row.*field = UnZigZag(in.Varint());
    return row;
}

void NotAPlainList(std::span<const uint8_t>) { throw ListFormatError("a list file, not a timeline file"); }

bool Exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The record at `offset`, read in one go for a usual event and a second time for a long one.
std::optional<EventRecord> ReadRecordAt(const host::FileReader& file, uint64_t offset) {
    std::vector<uint8_t> bytes = file.Read(offset, 64);
    size_t needed = 0;
    std::optional<EventRecord> record = timeline::DecodeEventRecord(bytes, &needed);
    if (!record && needed > bytes.size()) {
        bytes = file.Read(offset, needed);
        record = timeline::DecodeEventRecord(bytes);
    }
    return record;
}

// The snapshot: varint runs committed when it was taken, varint end of the events file then, the sets.
struct Snapshot {
    uint64_t runs = 0;
    uint64_t eventsEnd = 0;
    TimelineSets sets;
    uint64_t fileSize = 0;
};

}  // namespace

struct AccountTimeline::Runs {
    std::optional<HistoryJournal> journal;
    std::vector<RunCountsDD> rows;
    std::vector<uint64_t> ends;
    // The file is an intact journal a row may be appended to.
    bool appendable = false;
    // The file was damaged: the events file cannot be cut back to what its rows commit.
    bool damaged = false;

    uint64_t CommittedEnd() const { return ends.empty() ? EVENTS_HEADER_SIZE : ends.back(); }
};

struct AccountTimeline::Scan {
    std::vector<std::pair<uint64_t, EventRecord>> records;
    uint64_t end = EVENTS_HEADER_SIZE;
};

std::vector<int64_t> AccountsWithTimeline(const std::string& dataFolder) {
    std::vector<int64_t> ids;
    std::error_code error;
    for (std::filesystem::directory_iterator it(dataFolder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.ends_with(RUNS) || name.size() == RUNS.size()) continue;
        const std::string_view digits(name.data(), name.size() - RUNS.size());
        int64_t id = 0;
        const auto [at, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
        if (failed == std::errc{} && at == digits.data() + digits.size()) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

AccountTimeline::AccountTimeline(std::string dataDirectory, int64_t ownerId, host::Log& log)
    : folder_(std::move(dataDirectory)), ownerId_(ownerId), log_(log) {}

std::string AccountTimeline::PathOf(std::string_view name) const {
    std::string path = folder_;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + std::to_string(ownerId_) + std::string(name);
}

std::string AccountTimeline::RunsPath() const { return PathOf(RUNS); }
std::string AccountTimeline::EventsPath() const { return PathOf(EVENTS); }
std::string AccountTimeline::IndexPath() const { return PathOf(INDEX); }
std::string AccountTimeline::SnapshotPath() const { return PathOf(SNAPSHOT); }

AccountTimeline::Runs AccountTimeline::ReadRunsFile() {
    Runs runs;
    // A timeline that was never written is no news worth a warning.
    if (!Exists(RunsPath())) return runs;
    runs.journal.emplace(RunsPath(), RecordType::TimelineRuns, log_);
    const HistoryJournal::Found found = runs.journal->Read(NotAPlainList, [&](std::span<const uint8_t> payload) {
        ByteReader in(payload);
        std::vector<RunCountsDD> rows;
        std::vector<uint64_t> ends;
        while (!in.AtEnd()) {
            uint64_t end = 0;
            rows.push_back(DecodeRun(in, end));
            ends.push_back(end);
        }
        // A segment counts whole or not at all.
        runs.rows.insert(runs.rows.end(), rows.begin(), rows.end());
        runs.ends.insert(runs.ends.end(), ends.begin(), ends.end());
    });
    runs.damaged = found == HistoryJournal::Found::Damaged;
    runs.appendable = runs.journal->Finish(runs.rows.size(), "runs");
    return runs;
}

std::vector<RunCountsDD> AccountTimeline::ReadRuns() { return ReadRunsFile().rows; }

AccountTimeline::Scan AccountTimeline::ScanCommitted(const Runs& runs) {
    Scan scan;
    std::optional<std::vector<uint8_t>> bytes = host::ReadFile(EventsPath());
    if (!bytes) return scan;
    std::string problem = timeline::EventsHeaderProblem(*bytes);
    uint64_t end = EVENTS_HEADER_SIZE;
    if (problem.empty()) {
        // Events past the last committed run belong to an append that never finished.
        const uint64_t committed = runs.damaged ? bytes->size() : std::min<uint64_t>(runs.CommittedEnd(), bytes->size());
        end = timeline::ScanEvents(*bytes, EVENTS_HEADER_SIZE, committed,
                                   [&](uint64_t offset, const EventRecord& record) {
                                       scan.records.emplace_back(offset, record);
                                   });
        if (end < committed) problem = "damaged event at byte " + std::to_string(end);
    }
    scan.end = end;
    if (problem.empty()) return scan;
    std::optional<std::string> aside = host::MoveAside(EventsPath(), "unreadable");
    log_.Warning("Load file: " + EventsPath() + " unreadable (" + problem + "); " +
                 (aside ? "moved to " + *aside + "." : "could not be moved aside.") + " Kept " +
                 std::to_string(scan.records.size()) + " events.");
    std::vector<uint8_t> kept = timeline::EventsFileHeader();
    if (end > EVENTS_HEADER_SIZE) kept.insert(kept.end(), bytes->begin() + EVENTS_HEADER_SIZE, bytes->begin() + end);
    host::WriteFileAtomic(EventsPath(), kept);
    bytesWritten_ += kept.size();
    return scan;
}

std::vector<TimelineEventDD> AccountTimeline::ReadEvents(int64_t accountId) {
    std::optional<host::FileReader> file = host::FileReader::Open(EventsPath());
    if (!file) return {};
    std::optional<TimelineIndex> index = TimelineIndex::Open(IndexPath());
    // The index is trusted only when it describes exactly the events there are; after a kill it may not.
    if (index && index->Covered() == file->Size()) {
        std::vector<TimelineEventDD> events;
        uint64_t at = index->Find(accountId);
        bool intact = true;
        while (at != 0 && intact) {
            std::optional<EventRecord> record;
            if (at >= EVENTS_HEADER_SIZE && at < index->Covered()) record = ReadRecordAt(*file, at);
            intact = record && record->event.accountId == accountId && record->previous < at;
            if (!intact) break;
            events.push_back(std::move(record->event));
            at = record->previous;
        }
        if (intact) {
            std::reverse(events.begin(), events.end());
            return events;
        }
    }
    std::vector<TimelineEventDD> events;
    for (auto& [offset, record] : ScanCommitted(ReadRunsFile()).records) {
        if (record.event.accountId == accountId) events.push_back(std::move(record.event));
    }
    return events;
}

std::vector<TimelineEventDD> AccountTimeline::ReadAllEvents() {
    std::vector<TimelineEventDD> events;
    for (auto& [offset, record] : ScanCommitted(ReadRunsFile()).records) events.push_back(std::move(record.event));
    return events;
}

std::optional<int64_t> AccountTimeline::FindAccount(std::string_view username) {
    const std::string wanted = Lower(username);
    absl::flat_hash_map<int64_t, std::string> newestName;
    std::vector<int64_t> order;
    for (auto& [offset, record] : ScanCommitted(ReadRunsFile()).records) {
        auto [it, added] = newestName.insert_or_assign(record.event.accountId, Lower(record.event.username));
        if (added) order.push_back(record.event.accountId);
    }
    std::optional<int64_t> found;
    for (int64_t id : order) {
        if (newestName[id] == wanted) found = id;
    }
    return found;
}

std::vector<TimelineEventDD> AccountTimeline::AppendRun(const TimelineRun& run) {
    Runs runs = ReadRunsFile();

    // The events file, cut back to what the runs commit.
    uint64_t end = EVENTS_HEADER_SIZE;
    bool scanned = false;
    Scan scan;
    {
        std::optional<host::FileReader> file = host::FileReader::Open(EventsPath());
        std::string problem;
        if (file) problem = timeline::EventsHeaderProblem(file->Read(0, EVENTS_HEADER_SIZE));
        if (!file || !problem.empty()) {
            if (file) {
                std::optional<std::string> aside = host::MoveAside(EventsPath(), "unreadable");
                log_.Warning("Load file: " + EventsPath() + " unreadable (" + problem + "); " +
                             (aside ? "moved to " + *aside + "." : "could not be moved aside."));
            }
            const std::vector<uint8_t> header = timeline::EventsFileHeader();
            host::WriteFileAtomic(EventsPath(), header);
            bytesWritten_ += header.size();
        } else if (runs.damaged || file->Size() < runs.CommittedEnd()) {
            scan = ScanCommitted(runs);
            scanned = true;
            end = scan.end;
        } else {
            end = runs.CommittedEnd();
            if (file->Size() > end) host::TruncateFile(EventsPath(), end);
        }
    }

    std::optional<TimelineIndex> index = TimelineIndex::Open(IndexPath());
    if (!index || index->Covered() != end) {
        if (!scanned) {
            scan = ScanCommitted(runs);
            end = scan.end;
        }
        absl::flat_hash_map<int64_t, uint64_t> newest;
        for (const auto& [offset, record] : scan.records) newest[record.event.accountId] = offset;
        // Sized for the accounts the run knows of, so the appends after it rarely grow the table.
        bytesWritten_ += TimelineIndex::Build(IndexPath(), newest, end, run.followers.size() + run.followings.size());
        index = TimelineIndex::Open(IndexPath());
        if (!index) throw std::runtime_error("cannot read the timeline index just written: " + IndexPath());
    }

    // The previous run's sets: the snapshot and the events after it.
    std::optional<Snapshot> snapshot;
    if (Exists(SnapshotPath())) {
        HistoryJournal journal(SnapshotPath(), RecordType::TimelineSnapshot, log_);
        Snapshot read;
        journal.Read(NotAPlainList, [&](std::span<const uint8_t> payload) {
            ByteReader in(payload);
            read.runs = in.Varint();
            read.eventsEnd = in.Varint();
            read.sets = DecodeSets(in);
        });
        if (journal.Finish(1, "timeline id sets") && read.runs <= runs.rows.size() && read.eventsEnd <= end &&
            read.eventsEnd >= EVENTS_HEADER_SIZE) {
            snapshot = std::move(read);
        }
    }
    if (snapshot && snapshot->eventsEnd < end) {
        std::optional<host::FileReader> file = host::FileReader::Open(EventsPath());
        const std::vector<uint8_t> tail = file->Read(snapshot->eventsEnd, end - snapshot->eventsEnd);
        const uint64_t read = timeline::ScanEvents(tail, 0, tail.size(), [&](uint64_t, const EventRecord& record) {
            ApplyEvent(snapshot->sets, record.event);
        });
        if (read != end - snapshot->eventsEnd) snapshot.reset();
    }
    if (snapshot) snapshot->fileSize = std::filesystem::file_size(SnapshotPath());

    std::vector<TimelineEventDD> events;
    if (snapshot) events = CompareRun(snapshot->sets, run);
    RunCountsDD counts = run.counts;
    counts.at = run.at;
    counts.newFollowers = counts.lostFollowers = counts.blocked = 0;
    for (const TimelineEventDD& event : events) {
        switch (event.kind) {
            case TimelineEventKind::StartedFollowing:
            case TimelineEventKind::CameBack: ++counts.newFollowers; break;
            case TimelineEventKind::StoppedFollowing: ++counts.lostFollowers; break;
            case TimelineEventKind::BecameUnavailable: ++counts.blocked; break;
            default: break;
        }
    }

    std::vector<uint8_t> records;
    absl::flat_hash_map<int64_t, uint64_t> newest;
    for (const TimelineEventDD& event : events) {
        auto inRun = newest.find(event.accountId);
        const uint64_t previous = inRun != newest.end() ? inRun->second : index->Find(event.accountId);
        newest[event.accountId] = end + records.size();
        timeline::AppendEventRecord(records, event, previous);
    }
    if (!records.empty()) {
        host::AppendToFile(EventsPath(), records);
        bytesWritten_ += records.size();
    }
    const uint64_t newEnd = end + records.size();

    // The counts row commits the run.
    std::vector<uint8_t> row;
    ByteWriter rowOut(row);
    EncodeRun(rowOut, counts, newEnd);
    if (!runs.journal) runs.journal.emplace(RunsPath(), RecordType::TimelineRuns, log_);
    if (!runs.appendable || !runs.journal->Append(row, row.size())) {
        std::vector<uint8_t> all;
        ByteWriter out(all);
        for (size_t i = 0; i < runs.rows.size(); ++i) EncodeRun(out, runs.rows[i], runs.ends[i]);
        all.insert(all.end(), row.begin(), row.end());
        runs.journal->WriteFresh(all);
    }
    bytesWritten_ += runs.journal->BytesWritten();

    // Written after the commit, so a kill before it leaves the old snapshot, which the events still extend.
    const bool snapshotDue = !snapshot || newEnd - snapshot->eventsEnd >
                                              SNAPSHOT_TAIL_FACTOR * snapshot->fileSize + SNAPSHOT_TAIL_SLACK;
    if (snapshotDue) {
        TimelineSets sets;
        if (snapshot) {
            sets = std::move(snapshot->sets);
            for (const TimelineEventDD& event : events) ApplyEvent(sets, event);
        } else {
            sets = StartingSets(run);
        }
        std::vector<uint8_t> payload;
        ByteWriter out(payload);
        out.Varint(runs.rows.size() + 1);
        out.Varint(newEnd);
        EncodeSets(out, sets);
        HistoryJournal journal(SnapshotPath(), RecordType::TimelineSnapshot, log_);
        journal.WriteFresh(payload);
        bytesWritten_ += journal.BytesWritten();
    }

    if (newEnd != index->Covered()) {
        bytesWritten_ += index->Reserve(newest.size());
        for (const auto& [id, offset] : newest) index->Put(id, offset);
        bytesWritten_ += index->Commit(newEnd);
    }
    return events;
}

}  // namespace orbilan
