#include "session/timeline/TimelineIndex.h"

#include <bit>
#include <algorithm>
#include <cstring>

#include "session/records/JournalCodec.h"

namespace orbilan::timeline {
namespace {

constexpr char MAGIC[4] = {'O', 'R', 'B', 'X'};
constexpr uint16_t VERSION = 1;
constexpr uint32_t MIN_CAPACITY = 1024;

uint64_t KeyOf(int64_t id) { return static_cast<uint64_t>(id) ^ 0x8000000000000000ULL; }

uint64_t Mix(uint64_t key) {
    key ^= key >> 30;
    key *= 0xbf58476d1ce4e5b9ULL;
    key ^= key >> 27;
    key *= 0x94d049bb133111ebULL;
    return key ^ (key >> 31);
}

std::vector<uint8_t> Header(uint32_t capacity, uint32_t used, uint64_t covered) {
    std::vector<uint8_t> bytes(MAGIC, MAGIC + sizeof MAGIC);
    ByteWriter out(bytes);
    out.Fixed<uint16_t>(VERSION);
    out.Fixed<uint16_t>(0);
    out.Fixed<uint32_t>(capacity);
    out.Fixed<uint32_t>(used);
    out.Fixed<uint64_t>(covered);
    out.Fixed<uint64_t>(0);
    out.Fixed<uint64_t>(ListChecksum(bytes));
    return bytes;
}

void PutSlot(std::vector<uint8_t>& bytes, size_t at, uint64_t key, uint64_t offset) {
    std::memcpy(bytes.data() + at, &key, 8);
    std::memcpy(bytes.data() + at + 8, &offset, 8);
}

uint32_t CapacityFor(size_t accounts) {
    uint64_t capacity = MIN_CAPACITY;
    while (capacity < 2 * static_cast<uint64_t>(accounts) + 2) capacity *= 2;
    return static_cast<uint32_t>(capacity);
}

// A whole table in memory, for a fresh file.
std::vector<uint8_t> Table(const absl::flat_hash_map<uint64_t, uint64_t>& byKey, uint64_t covered, size_t accounts) {
    const uint32_t capacity = CapacityFor(std::max(accounts, byKey.size()));
    std::vector<uint8_t> bytes = Header(capacity, static_cast<uint32_t>(byKey.size()), covered);
    bytes.resize(TimelineIndex::HEADER_SIZE + size_t{capacity} * TimelineIndex::SLOT_SIZE, 0);
    const uint32_t mask = capacity - 1;
    for (const auto& [key, offset] : byKey) {
        uint32_t slot = static_cast<uint32_t>(Mix(key)) & mask;
        while (true) {
            const size_t at = TimelineIndex::HEADER_SIZE + size_t{slot} * TimelineIndex::SLOT_SIZE;
            uint64_t held;
            std::memcpy(&held, bytes.data() + at, 8);
            if (held == 0) {
                PutSlot(bytes, at, key, offset);
                break;
            }
            slot = (slot + 1) & mask;
        }
    }
    return bytes;
}

}  // namespace

TimelineIndex::TimelineIndex(std::string path, host::FileReader file, uint32_t capacity, uint32_t used,
                             uint64_t covered)
    : path_(std::move(path)), file_(std::move(file)), capacity_(capacity), used_(used), covered_(covered) {}

std::optional<TimelineIndex> TimelineIndex::Open(const std::string& path) {
    std::optional<host::FileReader> file = host::FileReader::Open(path);
    if (!file) return std::nullopt;
    const std::vector<uint8_t> header = file->Read(0, HEADER_SIZE);
    if (header.size() < HEADER_SIZE || std::memcmp(header.data(), MAGIC, 4) != 0) return std::nullopt;
    ByteReader in(header);
    in.Fixed<uint32_t>();
    const uint16_t version = in.Fixed<uint16_t>();
    in.Fixed<uint16_t>();
    const uint32_t capacity = in.Fixed<uint32_t>();
    const uint32_t used = in.Fixed<uint32_t>();
    const uint64_t covered = in.Fixed<uint64_t>();
    in.Fixed<uint64_t>();
    const uint64_t check = in.Fixed<uint64_t>();
    if (version != VERSION || check != ListChecksum(std::span(header).first(HEADER_SIZE - 8))) return std::nullopt;
    if (capacity < MIN_CAPACITY || !std::has_single_bit(capacity) || used >= capacity) return std::nullopt;
    if (file->Size() != HEADER_SIZE + uint64_t{capacity} * SLOT_SIZE) return std::nullopt;
    return TimelineIndex(path, std::move(*file), capacity, used, covered);
}

uint64_t TimelineIndex::Build(const std::string& path, const absl::flat_hash_map<int64_t, uint64_t>& newest,
                              uint64_t covered, size_t accounts) {
    absl::flat_hash_map<uint64_t, uint64_t> byKey;
    byKey.reserve(newest.size());
    for (const auto& [id, offset] : newest) byKey.emplace(KeyOf(id), offset);
    const std::vector<uint8_t> bytes = Table(byKey, covered, accounts);
    host::WriteFileAtomic(path, bytes);
    return bytes.size();
}

std::pair<uint64_t, uint64_t> TimelineIndex::Slot(uint32_t slot) const {
    if (auto held = pending_.find(slot); held != pending_.end()) return held->second;
    const std::vector<uint8_t> bytes = file_.Read(HEADER_SIZE + uint64_t{slot} * SLOT_SIZE, SLOT_SIZE);
    std::pair<uint64_t, uint64_t> value{0, 0};
    if (bytes.size() == SLOT_SIZE) {
        std::memcpy(&value.first, bytes.data(), 8);
        std::memcpy(&value.second, bytes.data() + 8, 8);
    }
    return value;
}

uint32_t TimelineIndex::Probe(uint64_t key) const {
    const uint32_t mask = capacity_ - 1;
    uint32_t slot = static_cast<uint32_t>(Mix(key)) & mask;
    // The table is never full, so an empty slot ends every probe; the bound only guards a damaged file.
    for (uint32_t tries = 0; tries < capacity_; ++tries) {
        const uint64_t held = Slot(slot).first;
        if (held == 0 || held == key) return slot;
        slot = (slot + 1) & mask;
    }
    return capacity_;
}

uint64_t TimelineIndex::Find(int64_t accountId) const {
    const uint64_t key = KeyOf(accountId);
    const uint32_t slot = Probe(key);
    if (slot == capacity_) return 0;
    const auto [held, offset] = Slot(slot);
    return held == key ? offset : 0;
}

void TimelineIndex::Put(int64_t accountId, uint64_t offset) {
    const uint64_t key = KeyOf(accountId);
    const uint32_t slot = Probe(key);
    if (slot == capacity_) throw ListFormatError("the timeline index is full");
    if (Slot(slot).first == 0) ++used_;
    pending_[slot] = {key, offset};
}

uint64_t TimelineIndex::Reserve(size_t more) {
    if (2 * (uint64_t{used_} + more) <= capacity_) return 0;
    absl::flat_hash_map<uint64_t, uint64_t> byKey;
    byKey.reserve(used_);
    const std::vector<uint8_t> table = file_.Read(HEADER_SIZE, size_t{capacity_} * SLOT_SIZE);
    for (uint32_t slot = 0; slot < capacity_; ++slot) {
        std::pair<uint64_t, uint64_t> value{0, 0};
        if (auto held = pending_.find(slot); held != pending_.end()) {
            value = held->second;
        } else if ((slot + 1) * SLOT_SIZE <= table.size()) {
            std::memcpy(&value.first, table.data() + slot * SLOT_SIZE, 8);
            std::memcpy(&value.second, table.data() + slot * SLOT_SIZE + 8, 8);
        }
        if (value.first != 0) byKey[value.first] = value.second;
    }
    const std::vector<uint8_t> bytes = Table(byKey, covered_, byKey.size() + more);
    host::WriteFileAtomic(path_, bytes);
    std::optional<host::FileReader> file = host::FileReader::Open(path_);
    if (!file) throw ListFormatError("the timeline index is gone: " + path_);
    file_ = std::move(*file);
    capacity_ = CapacityFor(byKey.size() + more);
    used_ = static_cast<uint32_t>(byKey.size());
    pending_.clear();
    return bytes.size();
}

uint64_t TimelineIndex::Commit(uint64_t covered) {
    std::vector<host::FilePatch> slots;
    slots.reserve(pending_.size());
    for (const auto& [slot, value] : pending_) {
        host::FilePatch patch{HEADER_SIZE + uint64_t{slot} * SLOT_SIZE, std::vector<uint8_t>(SLOT_SIZE)};
        PutSlot(patch.bytes, 0, value.first, value.second);
        slots.push_back(std::move(patch));
    }
    uint64_t written = 0;
    if (!slots.empty()) {
        host::PatchFile(path_, slots);
        written += slots.size() * SLOT_SIZE;
    }
    // The header goes last: until it is written the index covers the old events and is not trusted for the new.
    const host::FilePatch header{0, Header(capacity_, used_, covered)};
    host::PatchFile(path_, std::span(&header, 1));
    covered_ = covered;
    pending_.clear();
    return written + HEADER_SIZE;
}

}  // namespace orbilan::timeline
