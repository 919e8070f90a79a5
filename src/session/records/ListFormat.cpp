#include "session/records/ListFormat.h"

#include <bit>
#include <cstring>
#include <optional>
#include <string_view>

namespace orbilan {
namespace {

static_assert(std::endian::native == std::endian::little, "list files are written in the machine's byte order");

constexpr char MAGIC[4] = {'O', 'R', 'B', 'L'};
// Version 2 added a second flag byte; version 1 files read with those flags clear.
constexpr uint16_t VERSION = 2;
constexpr uint16_t OLDEST_VERSION = 1;
constexpr size_t HEADER_SIZE = 4 + 2 + 2 + 8;
constexpr size_t CHECKSUM_SIZE = 8;
// Id, flag bytes and three empty strings: the smallest record of any type, used to reject absurd counts before
// reserving memory for them.
constexpr size_t MIN_RECORD_SIZE = 8 + 1 + 3;  // version 1's, the smaller

size_t VarintSize(uint64_t value) {
    size_t size = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}

// Writes into a buffer already sized exactly, so no write needs a capacity check.
class Writer {
public:
    explicit Writer(uint8_t* out) : out_(out) {}

    void Bytes(const void* data, size_t size) {
        if (size == 0) return;
        std::memcpy(out_, data, size);
        out_ += size;
    }
    template <typename Int>
    void Fixed(Int value) {
        Bytes(&value, sizeof value);
    }
    void Varint(uint64_t value) {
        while (value >= 0x80) {
            *out_++ = static_cast<uint8_t>(value | 0x80);
            value >>= 7;
        }
        *out_++ = static_cast<uint8_t>(value);
    }
    void String(std::string_view text) {
        Varint(text.size());
        Bytes(text.data(), text.size());
    }
    // Absent and empty differ: absent is length 0, present is length + 1.
    void OptionalString(const std::optional<std::string>& text) {
        if (!text) {
            Varint(0);
            return;
        }
        Varint(text->size() + 1);
        Bytes(text->data(), text->size());
    }
    uint8_t* Position() const { return out_; }

private:
    uint8_t* out_;
};

class Reader {
public:
    Reader(const uint8_t* begin, const uint8_t* end) : pos_(begin), end_(end) {}

    uint16_t version = VERSION;

    size_t Remaining() const { return static_cast<size_t>(end_ - pos_); }
    const uint8_t* Take(size_t size) {
        if (size > Remaining()) throw ListFormatError("truncated");
        const uint8_t* at = pos_;
        pos_ += size;
        return at;
    }
    template <typename Int>
    Int Fixed() {
        Int value;
        std::memcpy(&value, Take(sizeof value), sizeof value);
        return value;
    }
    uint64_t Varint() {
        uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t byte = *Take(1);
            value |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) return value;
        }
        throw ListFormatError("bad length");
    }
    size_t Length() {
        uint64_t length = Varint();
        if (length > Remaining()) throw ListFormatError("truncated");
        return static_cast<size_t>(length);
    }
    void String(std::string& text) {
        size_t length = Length();
        text.assign(reinterpret_cast<const char*>(Take(length)), length);
    }
    void OptionalString(std::optional<std::string>& text) {
        uint64_t marked = Varint();
        if (marked == 0) {
            text.reset();
            return;
        }
        if (marked - 1 > Remaining()) throw ListFormatError("truncated");
        size_t length = static_cast<size_t>(marked - 1);
        text.emplace(reinterpret_cast<const char*>(Take(length)), length);
    }

private:
    const uint8_t* pos_;
    const uint8_t* end_;
};

// Flag bits in field order. The first byte is full; the second has room for seven more flags.
uint8_t PackFlags(const Follower& f) {
    return static_cast<uint8_t>(f.IsPrivate << 0 | f.IsVerified << 1 | f.RequestedByViewer << 2 |
                                f.FollowedByViewer << 3 | f.IsNewNotFollowerViewer << 4 |
                                f.IsNewNotFollowingViewer << 5 | f.IsNewProfileViewer << 6 |
                                f.IsNewSecretAdmirer << 7);
}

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

size_t StringSize(std::string_view text) { return VarintSize(text.size()) + text.size(); }
size_t OptionalStringSize(const std::optional<std::string>& text) {
    return text ? VarintSize(text->size() + 1) + text->size() : 1;
}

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

std::shared_ptr<Follower> ReadFollower(Reader& in) {
    auto f = std::make_shared<Follower>();
    f->Id = in.Fixed<int64_t>();
    UnpackFlags(in.Fixed<uint8_t>(), *f);
    if (in.version >= 2) UnpackMoreFlags(in.Fixed<uint8_t>(), *f);
    in.OptionalString(f->Username);
    in.OptionalString(f->FullName);
    in.OptionalString(f->ProfilePicUrl);
    return f;
}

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
    entry.follower = ReadFollower(in);
    return entry;
}

size_t RecordSize(const std::shared_ptr<StoryItemDD>& entry) {
    if (!entry) throw std::invalid_argument("a list to save holds an empty story");
    const StoryItemDD& s = *entry;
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
    in.String(s->Id);
    s->width = in.Fixed<int32_t>();
    s->height = in.Fixed<int32_t>();
    s->TakenAtTimestamp = in.Fixed<int64_t>();
    uint64_t viewers = in.Varint();
    if (viewers > in.Remaining() / MIN_RECORD_SIZE) throw ListFormatError("bad viewer count");
    s->StoryViewers.reserve(static_cast<size_t>(viewers));
    for (uint64_t i = 0; i < viewers; ++i) s->StoryViewers.push_back(ReadFollower(in));
    size_t imageSize = in.Length();
    const uint8_t* image = in.Take(imageSize);
    s->imageData.assign(image, image + imageSize);
    return s;
}

auto ReadRecord(Reader& in, Follower*) { return ReadFollower(in); }
auto ReadRecord(Reader& in, FollowerDD*) { return ReadFollowerDD(in); }
auto ReadRecord(Reader& in, StoryItemDD*) { return ReadStoryItemDD(in); }

uint64_t Load64(const uint8_t* p) {
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

}  // namespace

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
    uint64_t h = std::rotl(lane[0], 1) + std::rotl(lane[1], 7) + std::rotl(lane[2], 12) + std::rotl(lane[3], 18) + n;
    for (; i + 8 <= n; i += 8) h = std::rotl(h ^ (std::rotl(Load64(p + i) * P2, 31) * P1), 27) * P1 + P3;
    for (; i < n; ++i) h = std::rotl(h ^ (p[i] * P3), 11) * P1;
    h ^= h >> 33;
    h *= P2;
    h ^= h >> 29;
    h *= P3;
    h ^= h >> 32;
    return h;
}

void AppendAccountRecord(std::vector<uint8_t>& out, const Follower& account) {
    const size_t start = out.size();
    out.resize(start + AccountSize(account));
    Writer writer(out.data() + start);
    WriteAccount(writer, account);
}

std::shared_ptr<Follower> ReadAccountRecord(std::span<const uint8_t> bytes, size_t& pos) {
    if (pos > bytes.size()) throw ListFormatError("truncated");
    Reader in(bytes.data() + pos, bytes.data() + bytes.size());
    std::shared_ptr<Follower> account = ReadFollower(in);
    pos = bytes.size() - in.Remaining();
    return account;
}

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
    bytes.resize(size);
    Writer out(bytes.data());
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

    Reader in(body.data(), body.data() + body.size());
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
