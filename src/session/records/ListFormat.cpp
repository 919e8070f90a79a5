#include "session/records/ListFormat.h"

#include <cstring>
#include <optional>
#include <string_view>

namespace orbilan {
namespace {

constexpr char MAGIC[4] = {'O', 'R', 'B', 'L'};
// Version 2 added a second flag byte; version 1 files read with those flags clear.
constexpr uint16_t VERSION = 2;
constexpr uint16_t OLDEST_VERSION = 1;
constexpr size_t HEADER_SIZE = 4 + 2 + 2 + 8;
constexpr size_t CHECKSUM_SIZE = 8;
// Id, flag bytes and three empty strings: the smallest record of any type, used to reject absurd counts before
// reserving memory for them.
constexpr size_t MIN_RECORD_SIZE = 8 + 1 + 3;  // version 1's, the smaller

using Writer = ByteWriter;

// Records read differently by the version of the file they come from.
class Reader : public ByteReader {
public:
    using ByteReader::ByteReader;
    uint16_t version = VERSION;
};

// Flag bits in field order. The first byte is full; the second has room for seven more flags.
uint8_t PackFlags(const Follower& f) {
    return static_cast<uint8_t>(f.IsPrivate << 0 | f.IsVerified << 1 | f.RequestedByViewer << 2 |
                                f.FollowedByViewer << 3 | f.IsNewNotFollowerViewer << 4 |
                                f.IsNewNotFollowingViewer << 5 | f.IsNewProfileViewer << 6 |
                                f.IsNewSecretAdmirer << 7);
}

// Bit positions must mirror PackFlags.
void UnpackFlags(uint8_t bits, Follower& f) {
    f.IsPrivate = bits & (1 << 0);
    f.IsVerified = bits & (1 << 1);
    f.RequestedByViewer = bits & (1 << 2);
    f.FollowedByViewer = bits & (1 << 3);
    f.IsNewNotFollowerViewer = bits & (1 << 4);
    f.IsNewNotFollowingViewer = bits & (1 << 5);
    f.IsNewProfileViewer = bits & (1 << 6);
    f.IsNewSecretAdmirer = bits & (1 << 7);
}

uint8_t PackMoreFlags(const Follower& f) { return static_cast<uint8_t>(f.IsRecentStoryViewer << 0); }

void UnpackMoreFlags(uint8_t bits, Follower& f) { f.IsRecentStoryViewer = bits & (1 << 0); }

// Runs in the size pass, before the buffer exists; WriteRecord relies on it and dereferences
// without a check.
const Follower& Checked(const std::shared_ptr<Follower>& follower) {
    if (!follower) throw std::invalid_argument("a list to save holds an empty account");
    return *follower;
}

// One set of functions per record type: its encoded size, its writer and its reader.
size_t AccountSize(const Follower& f) {
    return 8 + 2 + OptionalStringSize(f.Username) + OptionalStringSize(f.FullName) +
           OptionalStringSize(f.ProfilePicUrl);
}

size_t RecordSize(const std::shared_ptr<Follower>& entry) { return AccountSize(Checked(entry)); }

void WriteAccount(Writer& out, const Follower& f) {
    out.Fixed<int64_t>(f.Id);
    out.Fixed<uint8_t>(PackFlags(f));
    out.Fixed<uint8_t>(PackMoreFlags(f));
    out.OptionalString(f.Username);
    out.OptionalString(f.FullName);
    out.OptionalString(f.ProfilePicUrl);
}

void WriteRecord(Writer& out, const std::shared_ptr<Follower>& entry) { WriteAccount(out, *entry); }

std::shared_ptr<Follower> ReadFollower(ByteReader& in, uint16_t version) {
    auto f = std::make_shared<Follower>();
    f->Id = in.Fixed<int64_t>();
    UnpackFlags(in.Fixed<uint8_t>(), *f);
    if (version >= 2) UnpackMoreFlags(in.Fixed<uint8_t>(), *f);
    f->Username = in.OptionalString();
    f->FullName = in.OptionalString();
    f->ProfilePicUrl = in.OptionalString();
    return f;
}

// Stored as nanoseconds whatever the tick of system_clock, which differs between standard
// libraries; the way back truncates to the local tick, so 1500 ns becomes 1 µs on a microsecond
// clock.
int64_t TimestampNanos(std::chrono::system_clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

std::chrono::system_clock::time_point TimestampFromNanos(int64_t nanos) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(nanos)));
}

size_t RecordSize(const FollowerDD& entry) { return 8 + RecordSize(entry.follower); }

void WriteRecord(Writer& out, const FollowerDD& entry) {
    out.Fixed<int64_t>(TimestampNanos(entry.timestamp));
    WriteRecord(out, entry.follower);
}

FollowerDD ReadFollowerDD(Reader& in) {
    FollowerDD entry;
    entry.timestamp = TimestampFromNanos(in.Fixed<int64_t>());
    entry.follower = ReadFollower(in, in.version);
    return entry;
}

size_t RecordSize(const std::shared_ptr<StoryItemDD>& entry) {
    if (!entry) throw std::invalid_argument("a list to save holds an empty story");
    const StoryItemDD& s = *entry;
    // The terms follow WriteRecord's order: id, width, height, time, viewer count. A story with an
    // empty id, no viewers and no picture takes 19 bytes.
    size_t size = StringSize(s.Id) + 4 + 4 + 8 + VarintSize(s.StoryViewers.size());
    for (const auto& viewer : s.StoryViewers) size += RecordSize(viewer);
    return size + VarintSize(s.imageData.size()) + s.imageData.size();
}

void WriteRecord(Writer& out, const std::shared_ptr<StoryItemDD>& entry) {
    const StoryItemDD& s = *entry;
    out.String(s.Id);
    out.Fixed<int32_t>(s.width);
    out.Fixed<int32_t>(s.height);
    out.Fixed<int64_t>(s.TakenAtTimestamp);
    out.Varint(s.StoryViewers.size());
    for (const auto& viewer : s.StoryViewers) WriteRecord(out, viewer);
    out.Varint(s.imageData.size());
    out.Bytes(s.imageData.data(), s.imageData.size());
}

std::shared_ptr<StoryItemDD> ReadStoryItemDD(Reader& in) {
    auto s = std::make_shared<StoryItemDD>();
    s->Id = in.String();
    s->width = in.Fixed<int32_t>();
    s->height = in.Fixed<int32_t>();
    s->TakenAtTimestamp = in.Fixed<int64_t>();
    uint64_t viewers = in.Varint();
    if (viewers > in.Remaining() / MIN_RECORD_SIZE) throw ListFormatError("bad viewer count");
    s->StoryViewers.reserve(static_cast<size_t>(viewers));
    for (uint64_t i = 0; i < viewers; ++i) s->StoryViewers.push_back(ReadFollower(in, in.version));
    size_t imageSize = in.Count();
    const uint8_t* image = in.Take(imageSize);
    s->imageData.assign(image, image + imageSize);
    return s;
}

auto ReadRecord(Reader& in, Follower*) { return ReadFollower(in, in.version); }
auto ReadRecord(Reader& in, FollowerDD*) { return ReadFollowerDD(in); }
auto ReadRecord(Reader& in, StoryItemDD*) { return ReadStoryItemDD(in); }

uint64_t Load64(const uint8_t* p) {
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

}  // namespace

// Takes 32-byte blocks, then 8-byte words, then single bytes: 45 bytes make one block, one word
// and five bytes. Changing a constant, a rotation or the order makes existing files fail to
// decode.
uint64_t ListChecksum(std::span<const uint8_t> bytes) {
    // Every step below is a bijection of the running state for a fixed input word, so a change in any single
    // word always reaches the result; four lanes keep the multiplier pipeline busy.
    constexpr uint64_t P1 = 0x9E3779B185EBCA87ULL;
    constexpr uint64_t P2 = 0xC2B2AE3D27D4EB4FULL;
    constexpr uint64_t P3 = 0x165667B19E3779F9ULL;
    const uint8_t* p = bytes.data();
    const size_t n = bytes.size();
    uint64_t lane[4] = {P1 + P2, P2, 0, 0 - P1};
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        for (int k = 0; k < 4; ++k) lane[k] = std::rotl(lane[k] + Load64(p + i + 8 * k) * P2, 31) * P1;
    }
    // Under 32 bytes the lanes still hold their starting values. Adding n makes the length part of
    // the result.
    uint64_t h = std::rotl(lane[0], 1) + std::rotl(lane[1], 7) + std::rotl(lane[2], 12) + std::rotl(lane[3], 18) + n;
    for (; i + 8 <= n; i += 8) h = std::rotl(h ^ (std::rotl(Load64(p + i) * P2, 31) * P1), 27) * P1 + P3;
    for (; i < n; ++i) h = std::rotl(h ^ (p[i] * P3), 11) * P1;
    // Shifts and odd multipliers are reversible, so this spreads high bits into low ones without
    // merging different states.
    h ^= h >> 33;
    h *= P2;
    h ^= h >> 29;
    h *= P3;
    h ^= h >> 32;
    return h;
}

void WriteAccountRecord(ByteWriter& out, const Follower& account) { WriteAccount(out, account); }

std::shared_ptr<Follower> ReadAccountRecord(ByteReader& in) { return ReadFollower(in, VERSION); }

template <typename T>
std::vector<uint8_t> EncodeList(const ListOf<T>& list) {
    const ListPart<T> whole(list);
    return EncodeList<T>(std::span(&whole, 1));
}

template <typename T>
std::vector<uint8_t> EncodeList(std::span<const ListPart<T>> parts) {
    size_t size = HEADER_SIZE + CHECKSUM_SIZE;
    uint64_t count = 0;
    for (const ListPart<T>& part : parts) {
        count += part.size();
        for (const auto& entry : part) size += RecordSize(entry);
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(size);
    Writer out(bytes);
    out.Bytes(MAGIC, sizeof MAGIC);
    out.Fixed<uint16_t>(VERSION);
    out.Fixed<uint16_t>(static_cast<uint16_t>(ListTraits<T>::type));
    out.Fixed<uint64_t>(count);
    for (const ListPart<T>& part : parts) {
        for (const auto& entry : part) WriteRecord(out, entry);
    }
    out.Fixed<uint64_t>(ListChecksum(std::span(bytes.data(), size - CHECKSUM_SIZE)));
    return bytes;
}

template <typename T>
ListOf<T> DecodeList(std::span<const uint8_t> bytes) {
    if (bytes.size() < HEADER_SIZE + CHECKSUM_SIZE) throw ListFormatError("truncated");
    if (std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0) throw ListFormatError("not a list file");
    const auto body = bytes.first(bytes.size() - CHECKSUM_SIZE);
    if (ListChecksum(body) != Load64(bytes.data() + body.size())) throw ListFormatError("checksum mismatch");

    Reader in(body);
    in.Take(sizeof MAGIC);
    in.version = in.Fixed<uint16_t>();
    if (in.version < OLDEST_VERSION || in.version > VERSION) {
        throw ListFormatError("unknown version " + std::to_string(in.version));
    }
    if (uint16_t type = in.Fixed<uint16_t>(); type != static_cast<uint16_t>(ListTraits<T>::type)) {
        throw ListFormatError("record type " + std::to_string(type) + " instead of " +
                              std::to_string(static_cast<uint16_t>(ListTraits<T>::type)));
    }
    uint64_t count = in.Fixed<uint64_t>();
    if (count > in.Remaining() / MIN_RECORD_SIZE) throw ListFormatError("bad count");

    ListOf<T> list;
    list.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) list.push_back(ReadRecord(in, static_cast<T*>(nullptr)));
    if (in.Remaining() != 0) throw ListFormatError("bytes after the last record");
    return list;
}

template std::vector<uint8_t> EncodeList<Follower>(const FollowerList&);
template std::vector<uint8_t> EncodeList<FollowerDD>(const FollowerDDList&);
template std::vector<uint8_t> EncodeList<StoryItemDD>(const StoryItemDDList&);
template std::vector<uint8_t> EncodeList<Follower>(std::span<const ListPart<Follower>>);
template std::vector<uint8_t> EncodeList<FollowerDD>(std::span<const ListPart<FollowerDD>>);
template std::vector<uint8_t> EncodeList<StoryItemDD>(std::span<const ListPart<StoryItemDD>>);
template FollowerList DecodeList<Follower>(std::span<const uint8_t>);
template FollowerDDList DecodeList<FollowerDD>(std::span<const uint8_t>);
template StoryItemDDList DecodeList<StoryItemDD>(std::span<const uint8_t>);

}  // namespace orbilan
