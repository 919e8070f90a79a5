#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "session/records/ByteCodec.h"
#include "session/records/ListFormat.h"

// The pieces the growing-history journals share: "ORBH", u16 version, u16 record type, then segments of u32
// payload size, the payload and a u64 checksum of the size and the payload. Payloads are runs of operations in the
// pieces of ByteCodec.h (counts and indexes varints), with accounts as list files hold them.
namespace orbilan::journal {

inline constexpr char MAGIC[4] = {'O', 'R', 'B', 'H'};
inline constexpr uint16_t VERSION = 1;
inline constexpr size_t HEADER_SIZE = 4 + 2 + 2;
inline constexpr size_t FRAME_SIZE = 4 + 8;

inline std::vector<uint8_t> FileHeader(RecordType type) {
    std::vector<uint8_t> bytes(MAGIC, MAGIC + sizeof MAGIC);
    ByteWriter out(bytes);
    out.Fixed<uint16_t>(VERSION);
    out.Fixed<uint16_t>(static_cast<uint16_t>(type));
    return bytes;
}

inline void AppendFrame(std::vector<uint8_t>& file, std::span<const uint8_t> payload) {
    const size_t start = file.size();
    ByteWriter out(file);
    out.Fixed<uint32_t>(static_cast<uint32_t>(payload.size()));
    file.insert(file.end(), payload.begin(), payload.end());
    out.Fixed<uint64_t>(ListChecksum(std::span(file.data() + start, file.size() - start)));
}

// Walks the segments after the header, handing each intact payload to `apply` (which may throw
// ListFormatError). Yields the end of the last intact segment and, in `problem`, why the walk stopped early.
inline size_t ReadSegments(std::span<const uint8_t> file, const std::function<void(std::span<const uint8_t>)>& apply,
                           std::string& problem) {
    size_t end = HEADER_SIZE;
    while (end < file.size()) {
        try {
            if (file.size() - end < FRAME_SIZE) throw ListFormatError("truncated");
            uint32_t size;
            std::memcpy(&size, file.data() + end, 4);
            if (size > file.size() - end - FRAME_SIZE) throw ListFormatError("truncated");
            const auto framed = file.subspan(end, 4 + size);
            uint64_t checksum;
            std::memcpy(&checksum, file.data() + end + 4 + size, 8);
            if (ListChecksum(framed) != checksum) throw ListFormatError("checksum mismatch");
            apply(framed.subspan(4));
            end += FRAME_SIZE + size;
        } catch (const ListFormatError& error) {
            problem = error.what();
            break;
        }
    }
    return end;
}

// Why a file is not a journal of `type` ("" when its header is right).
inline std::string HeaderProblem(std::span<const uint8_t> file, RecordType type) {
    const std::vector<uint8_t> header = FileHeader(type);
    if (file.size() >= HEADER_SIZE && std::equal(header.begin(), header.end(), file.begin())) return {};
    if (file.size() >= sizeof MAGIC && std::memcmp(file.data(), MAGIC, sizeof MAGIC) == 0) {
        return "unknown version or record type";
    }
    return "not a history file";
}

}  // namespace orbilan::journal
