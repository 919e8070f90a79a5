// The list-file loader on any bytes: it either reads a list or throws ListFormatError, never reads outside the
// input, and a list it read writes back to bytes that read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "session/records/ListFormat.h"

namespace {

template <typename T>
void LoadAndRewrite(std::span<const uint8_t> bytes) {
    orbilan::ListOf<T> list;
    try {
        list = orbilan::DecodeList<T>(bytes);
    } catch (const orbilan::ListFormatError&) {
        return;
    }
    const std::vector<uint8_t> written = orbilan::EncodeList<T>(list);
    const std::vector<uint8_t> again = orbilan::EncodeList<T>(orbilan::DecodeList<T>(written));
    if (again != written) std::abort();
}

template <typename T>
void Fuzz(std::span<const uint8_t> bytes) {
    LoadAndRewrite<T>(bytes);
    // Most inputs fail the closing checksum; with it made right the records themselves are read.
    if (bytes.size() < 8) return;
    std::vector<uint8_t> sealed(bytes.begin(), bytes.end());
    uint64_t sum = orbilan::ListChecksum(std::span(sealed).first(sealed.size() - 8));
    for (size_t i = 0; i < 8; ++i) sealed[sealed.size() - 8 + i] = static_cast<uint8_t>(sum >> (8 * i));
    LoadAndRewrite<T>(sealed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    Fuzz<orbilan::Follower>(bytes);
    Fuzz<orbilan::FollowerDD>(bytes);
    Fuzz<orbilan::StoryItemDD>(bytes);
    return 0;
}
