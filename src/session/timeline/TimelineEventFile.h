#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "session/timeline/TimelineRecords.h"

namespace orbilan::timeline {

// The events file: a journal header, then one record per event, each on its own so that an account's events
// can be read one by one through the index:
//   varint payload size, payload, u32 check (of the size and the payload)
//   payload: u8 kind, varint seconds (zigzag), varint account key, varint offset of the account's previous event
//            (0: none), user name
inline constexpr size_t EVENTS_HEADER_SIZE = 8;

// Signed numbers as varints, small magnitudes short either way.
inline uint64_t ZigZag(int64_t value) {
    return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
}
inline int64_t UnZigZag(uint64_t value) { return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1); }

std::vector<uint8_t> EventsFileHeader();
// Why a file does not start as an events file ("" when it does).
std::string EventsHeaderProblem(std::span<const uint8_t> header);

void AppendEventRecord(std::vector<uint8_t>& out, const TimelineEventDD& event, uint64_t previous);

struct EventRecord {
    TimelineEventDD event;
    uint64_t previous = 0;
    size_t size = 0;  // of the whole record
};
// The record at the start of `bytes`; nothing when it is damaged, or cut short and `complete` says it is not
// the file's end. `needed` tells how many bytes a short read must grow to.
std::optional<EventRecord> DecodeEventRecord(std::span<const uint8_t> bytes, size_t* needed = nullptr);

// Reads the records of [from, end) of a file held whole in `bytes`, handing each with its offset to `each`.
// Yields the offset of the first damaged record, or `end` when every record was intact.
uint64_t ScanEvents(std::span<const uint8_t> bytes, uint64_t from, uint64_t end,
                    const std::function<void(uint64_t offset, const EventRecord&)>& each);

}  // namespace orbilan::timeline
