/*
 * Decides whether a history file can be read and whether the next save may append to it. Read
 * records what it found, Finish turns that into a log line and a yes or no for appending, and
 * WriteFresh and Append keep the two sizes that later appends are measured against. Those sizes
 * come from a journal read whole or from a write, so Append belongs after a Finish that returned
 * true or after WriteFresh.
 */
#include "session/HistoryJournal.h"

#include <cstring>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "host/platform/Files.h"
#include "session/records/JournalCodec.h"

namespace orbilan {
namespace {

// A journal may grow to twice a fresh copy plus this before a save compacts it.
constexpr uint64_t COMPACT_SLACK = 64 * 1024;

// The size test comes first, so a file shorter than four bytes is not compared past its end; it
// goes on to the header check instead.
bool IsPlainList(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "ORBL", 4) == 0;
}

}  // namespace

HistoryJournal::HistoryJournal(std::string path, RecordType type, host::Log& log)
    : path_(std::move(path)), type_(type), log_(log) {}

HistoryJournal::Found HistoryJournal::Read(const Bytes& plain, const Bytes& apply) {
    problem_.clear();
    found_ = Examine(plain, apply);
    return found_;
}

HistoryJournal::Found HistoryJournal::Examine(const Bytes& plain, const Bytes& apply) {
    std::optional<std::vector<uint8_t>> bytes;
    try {
        bytes = host::ReadFile(path_);
    } catch (const std::system_error& error) {
        problem_ = error.what();
        return Found::Damaged;
    }
    if (!bytes) {
        log_.Warning("Load file: " + path_ + " not found.");
        return Found::Missing;
    }
    if (IsPlainList(*bytes)) {
        try {
            plain(*bytes);
            return Found::PlainList;
        } catch (const ListFormatError& error) {
            problem_ = error.what();
            return Found::Damaged;
        }
    }
    problem_ = journal::HeaderProblem(*bytes, type_);
    if (problem_.empty()) journal::ReadSegments(*bytes, apply, problem_);
    if (!problem_.empty()) return Found::Damaged;
    fileSize_ = bytes->size();
    freshSize_ = bytes->size();
    return Found::Journal;
}

bool HistoryJournal::Finish(size_t count, std::string_view noun) {
    if (found_ == Found::Missing) return false;
    if (found_ == Found::Damaged) {
        // The file itself may still be worth recovering by hand.
        std::optional<std::string> aside = host::MoveAside(path_, "unreadable");
        log_.Warning("Load file: " + path_ + " unreadable (" + problem_ + "); " +
                     (aside ? "moved to " + *aside + "." : "could not be moved aside.") + " Kept " +
                     std::to_string(count) + " " + std::string(noun) + ".");
        return false;
    }
    log_.Info("Load file: (" + std::to_string(count) + ") " + path_);
    return found_ == Found::Journal;
}

void HistoryJournal::WriteFresh(std::span<const uint8_t> payload) {
    std::vector<uint8_t> file = journal::FileHeader(type_);
    if (!payload.empty()) journal::AppendFrame(file, payload);
    host::WriteFileAtomic(path_, file);
    // Counted only once the write has returned; a write that throws leaves the sizes as they were.
    bytesWritten_ += file.size();
    fileSize_ = file.size();
    freshSize_ = file.size();
}

bool HistoryJournal::Append(std::span<const uint8_t> payload, uint64_t growth) {
    // With freshSize_ at 100 KiB and a growth of 1 KiB the limit is 2 * 101 + 64 = 266 KiB; a
    // segment that would take the file past it is refused before anything is written.
    if (fileSize_ + journal::FRAME_SIZE + payload.size() > 2 * (freshSize_ + growth) + COMPACT_SLACK)
        return false;
    std::vector<uint8_t> segment;
    journal::AppendFrame(segment, payload);
    host::AppendToFile(path_, segment);
    bytesWritten_ += segment.size();
    fileSize_ += segment.size();
    freshSize_ += growth;
    return true;
}

}  // namespace orbilan
