#include "session/timeline/TimelineEventFile.h"

#include <cstring>

#include "session/records/JournalCodec.h"

namespace orbilan::timeline {
namespace {


// Account ids are stored shifted so the index can keep 0 for an empty slot.
uint64_t KeyOf(int64_t id) { return static_cast<uint64_t>(id) ^ 0x8000000000000000ULL; }
int64_t IdOf(uint64_t key) { return static_cast<int64_t>(key ^ 0x8000000000000000ULL); }

uint32_t Check(std::span<const uint8_t> bytes) { return static_cast<uint32_t>(ListChecksum(bytes)); }

}  // namespace

std::vector<uint8_t> EventsFileHeader() { return journal::FileHeader(RecordType::TimelineEvents); }

std::string EventsHeaderProblem(std::span<const uint8_t> header) {
    return journal::HeaderProblem(header, RecordType::TimelineEvents);
}

void AppendEventRecord(std::vector<uint8_t>& out, const TimelineEventDD& event, uint64_t previous) {
    std::vector<uint8_t> payload;
    ByteWriter p(payload);
    p.Byte(static_cast<uint8_t>(event.kind));
    p.Varint(ZigZag(std::chrono::duration_cast<std::chrono::seconds>(event.at.time_since_epoch()).count()));
    p.Varint(KeyOf(event.accountId));
    p.Varint(previous);
    p.String(event.username);
    const size_t start = out.size();
    ByteWriter o(out);
    o.Varint(payload.size());
    out.insert(out.end(), payload.begin(), payload.end());
    o.Fixed<uint32_t>(Check(std::span(out.data() + start, out.size() - start)));
}

std::optional<EventRecord> DecodeEventRecord(std::span<const uint8_t> bytes, size_t* needed) {
    if (needed) *needed = 0;
    try {
        ByteReader head(bytes);
        const uint64_t payloadSize = head.Varint();
        const size_t sizeBytes = bytes.size() - head.Remaining();
        if (payloadSize > (1u << 20)) return std::nullopt;
        const size_t total = sizeBytes + static_cast<size_t>(payloadSize) + 4;
        if (bytes.size() < total) {
            if (needed) *needed = total;
            return std::nullopt;
        }
        uint32_t check;
        std::memcpy(&check, bytes.data() + total - 4, 4);
        if (Check(bytes.first(total - 4)) != check) return std::nullopt;
        ByteReader in(bytes.subspan(sizeBytes, static_cast<size_t>(payloadSize)));
        EventRecord record;
        const std::optional<TimelineEventKind> kind = TimelineEventKindFromNumber(in.Byte());
        if (!kind) return std::nullopt;
        record.event.kind = *kind;
        record.event.at = std::chrono::system_clock::time_point(std::chrono::seconds(UnZigZag(in.Varint())));
        record.event.accountId = IdOf(in.Varint());
        record.previous = in.Varint();
        record.event.username = in.String();
        if (!in.AtEnd()) return std::nullopt;
        record.size = total;
        return record;
    } catch (const ListFormatError&) {
        // A size cut short by the end of a partial read.
        if (needed && bytes.size() < 10) *needed = 10;
        return std::nullopt;
    }
}

uint64_t ScanEvents(std::span<const uint8_t> bytes, uint64_t from, uint64_t end,
                    const std::function<void(uint64_t offset, const EventRecord&)>& each) {
    end = std::min<uint64_t>(end, bytes.size());
    uint64_t at = from;
    while (at < end) {
        const std::optional<EventRecord> record = DecodeEventRecord(bytes.subspan(at, end - at));
        if (!record) return at;
        each(at, *record);
        at += record->size;
    }
    return end;
}

}  // namespace orbilan::timeline
