#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "host/platform/Log.h"
#include "session/JournalAccounts.h"
#include "session/records/AccountPool.h"
#include "session/records/ListFormat.h"

namespace orbilan {

// The file side of a growing history: a header, then one segment per save, framed with its size and a
// checksum (session/records/JournalCodec.h). A load replays the intact segments; a save appends one, or
// writes a fresh copy once the journal would outgrow twice a fresh copy, so the file stays within a constant
// factor of its content. What the segments mean is the history's business. Main thread only.
class HistoryJournal {
public:
    enum class Found {
        Missing,
        PlainList,  // a list file of the plain format, read whole; the next save writes a fresh journal
        Journal,
        Damaged,  // unreadable from some segment on; the segments before it were replayed
    };
    using Bytes = std::function<void(std::span<const uint8_t>)>;

    HistoryJournal(std::string path, RecordType type, host::Log& log);

    const std::string& Path() const { return path_; }

    // Reads the file: a plain list goes whole to `plain`, a journal's intact segments in order to `apply`.
    // Either may throw ListFormatError, which makes the file damaged from there on. Logs a missing file.
    Found Read(const Bytes& plain, const Bytes& apply);
    // Ends a load that read `count` `noun`: logs it, and moves a damaged file aside. True when the file is a
    // journal read whole, which the next save may append to; otherwise the next save writes a fresh copy.
    bool Finish(size_t count, std::string_view noun);

    // Replaces the file atomically: the header and, unless it is empty, `payload` as the one segment.
    void WriteFresh(std::span<const uint8_t> payload);
    // Appends `payload` as one segment; `growth` is what the change adds to a fresh copy. Writes nothing and
    // returns false when the journal would then outgrow twice a fresh copy: the caller writes a fresh copy.
    bool Append(std::span<const uint8_t> payload, uint64_t growth);

    // Bytes written since this object was made (for measurements).
    uint64_t BytesWritten() const { return bytesWritten_; }

private:
    Found Examine(const Bytes& plain, const Bytes& apply);

    std::string path_;
    RecordType type_;
    host::Log& log_;
    Found found_ = Found::Missing;
    std::string problem_;
    uint64_t fileSize_ = 0;
    // About the size of a fresh copy of what the file holds.
    uint64_t freshSize_ = 0;
    uint64_t bytesWritten_ = 0;
};

// What a history's load reads before it makes its objects: a plain list read whole, or the journal's segments
// replayed into `replay` (which keeps its accounts in `replay.accounts`, in index order).
template <typename T, typename Replay>
struct OpenedHistory {
    HistoryJournal::Found found = HistoryJournal::Found::Missing;
    ListOf<T> plain;
    Replay replay;
    // The replay's accounts through the pool, so records equal to those of the other histories become the same
    // objects.
    JournalAccounts accounts;

    bool Replayed() const {
        return found == HistoryJournal::Found::Journal || found == HistoryJournal::Found::Damaged;
    }
};

// The opening the histories' loads share. Unless the file was replayed, `plain` is what the load returns: empty
// for a missing file, otherwise the plain list with `internPlain` run over it and the load finished.
template <typename T, typename Replay, typename InternPlain>
OpenedHistory<T, Replay> OpenHistory(HistoryJournal& journal, AccountPool& pool, std::string_view noun,
                                     InternPlain internPlain) {
    OpenedHistory<T, Replay> opened;
    opened.found = journal.Read([&](std::span<const uint8_t> bytes) { opened.plain = DecodeList<T>(bytes); },
                                [&](std::span<const uint8_t> payload) { opened.replay.Apply(payload); });
    if (opened.found == HistoryJournal::Found::PlainList) {
        internPlain(opened.plain);
        journal.Finish(opened.plain.size(), noun);
    }
    if (opened.Replayed()) {
        for (FollowerPtr& account : opened.replay.accounts) opened.accounts.Add(pool.Intern(std::move(account)));
    }
    return opened;
}

}  // namespace orbilan
