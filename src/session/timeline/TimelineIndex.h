#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "host/platform/Files.h"

namespace orbilan::timeline {

// The index file: for each account id the offset of its newest event, in an open-addressing hash table read
// and written slot by slot, so neither a lookup nor a run's update reads or writes the whole table.
//   header: "ORBX", u16 version, u16 0, u32 capacity (a power of two), u32 used, u64 events covered (the end
//           of the events file the slots describe), u64 0, u64 check of the 32 bytes before
//   slots:  capacity times (u64 account key, u64 offset); key 0 is an empty slot
// It is only a cache of the events file: readers trust it only when it covers exactly the events file, and a
// writer that finds it otherwise builds it again from the events.
class TimelineIndex {
public:
    static constexpr size_t HEADER_SIZE = 40;
    static constexpr size_t SLOT_SIZE = 16;

    // Nothing when there is no file or its header is not intact.
    static std::optional<TimelineIndex> Open(const std::string& path);
    // Writes a fresh index of these newest offsets, atomically, with room for `accounts` accounts in all.
    // Yields the bytes written.
    static uint64_t Build(const std::string& path, const absl::flat_hash_map<int64_t, uint64_t>& newest,
                          uint64_t covered, size_t accounts = 0);

    uint64_t Covered() const { return covered_; }
    // The offset of the account's newest event; 0 when it has none.
    uint64_t Find(int64_t accountId) const;

    // Makes room for `more` accounts not in the table yet: when the table would be more than half full, it is
    // written again at least twice as large (a fresh file, atomically). Yields the bytes written.
    uint64_t Reserve(size_t more);
    // Writing: the account's newest event is now at `offset`. Held until Commit; Reserve room first.
    void Put(int64_t accountId, uint64_t offset);
    // Writes the slots put since opening, then the header with the new coverage. Yields the bytes written.
    uint64_t Commit(uint64_t covered);

private:
    TimelineIndex(std::string path, host::FileReader file, uint32_t capacity, uint32_t used, uint64_t covered);
    std::pair<uint64_t, uint64_t> Slot(uint32_t slot) const;
    // The slot holding the key, or the empty one where it would go.
    uint32_t Probe(uint64_t key) const;

    std::string path_;
    host::FileReader file_;
    uint32_t capacity_;
    uint32_t used_;
    uint64_t covered_;
    absl::flat_hash_map<uint32_t, std::pair<uint64_t, uint64_t>> pending_;
};

}  // namespace orbilan::timeline
