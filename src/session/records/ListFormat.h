#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "session/records/ByteCodec.h"
#include "session/records/FollowerDD.h"
#include "session/records/StoryItemDD.h"

namespace orbilan {

// The byte layout of a list file (pieces as in ByteCodec.h):
//   "ORBL", u16 version, u16 record type, u64 count, the records, u64 checksum of everything before it.
// Strings and byte arrays are a varint length and the bytes; text that may be absent stores length + 1, with 0
// for absent. A Follower's flags take two bytes (one in version 1, read with the later flags clear). Any change of
// layout takes a new version.
enum class RecordType : uint16_t {
    Follower = 1,
    FollowerDD = 2,
    StoryItemDD = 3,
    // The account timeline's files.
    TimelineRuns = 4,
    TimelineSnapshot = 5,
    TimelineEvents = 6,
    Engagement = 7,  // a growing history only; no plain list has it
};

template <typename T>
struct ListTraits;

template <>
struct ListTraits<Follower> {
    using List = FollowerList;
    static constexpr RecordType type = RecordType::Follower;
};
template <>
struct ListTraits<FollowerDD> {
    using List = FollowerDDList;
    static constexpr RecordType type = RecordType::FollowerDD;
};
template <>
struct ListTraits<StoryItemDD> {
    using List = StoryItemDDList;
    static constexpr RecordType type = RecordType::StoryItemDD;
};

template <typename T>
using ListOf = typename ListTraits<T>::List;

// One account record exactly as list files of the current version hold it, for the other stored formats (the
// histories), so an account is written one way everywhere. A read that runs past the end throws ListFormatError.
void WriteAccountRecord(ByteWriter& out, const Follower& account);
std::shared_ptr<Follower> ReadAccountRecord(ByteReader& in);

// The checksum that closes a list file, over every byte before it.
uint64_t ListChecksum(std::span<const uint8_t> bytes);

template <typename T>
std::vector<uint8_t> EncodeList(const ListOf<T>& list);

// A run of a list's entries. A list may be encoded from several parts joined in order, exactly as the joined
// list would be, so that putting a few entries in front of a long history or dropping a few from it needs no
// copy of the history before it is saved.
template <typename T>
using ListPart = std::span<const typename ListOf<T>::value_type>;

template <typename T>
std::vector<uint8_t> EncodeList(std::span<const ListPart<T>> parts);

// Throws ListFormatError naming what is wrong; never reads outside bytes.
template <typename T>
ListOf<T> DecodeList(std::span<const uint8_t> bytes);

}  // namespace orbilan
