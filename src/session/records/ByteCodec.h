#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The byte pieces every stored file of the app is made of: fixed-size integers in the machine's (little-endian)
// byte order, varints (7 bits a byte, low first), and strings as a varint length and the bytes. Text that may be
// absent stores length + 1, with 0 for absent.
namespace orbilan {

static_assert(std::endian::native == std::endian::little, "stored files are written in the machine's byte order");

// Stored bytes that are not what they should be: truncated, damaged or of another format.
class ListFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr size_t VarintSize(uint64_t value) {
    size_t size = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}
constexpr size_t StringSize(std::string_view text) { return VarintSize(text.size()) + text.size(); }
constexpr size_t OptionalStringSize(const std::optional<std::string>& text) {
    return text ? VarintSize(text->size() + 1) + text->size() : 1;
}

// Appends to a byte vector; reserve it first where the size is known, and no write reallocates.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}

    size_t Size() const { return out_.size(); }
    void Byte(uint8_t value) { out_.push_back(value); }
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), p, p + size);
    }
    template <typename Int>
    void Fixed(Int value) {
        Bytes(&value, sizeof value);
    }
    void Varint(uint64_t value) {
        while (value >= 0x80) {
            out_.push_back(static_cast<uint8_t>(value | 0x80));
            value >>= 7;
        }
        out_.push_back(static_cast<uint8_t>(value));
    }
    void String(std::string_view text) {
        Varint(text.size());
        Bytes(text.data(), text.size());
    }
    void OptionalString(const std::optional<std::string>& text) {
        if (!text) {
            Varint(0);
            return;
        }
        Varint(text->size() + 1);
        Bytes(text->data(), text->size());
    }

private:
    std::vector<uint8_t>& out_;
};

// Reads from a span and throws ListFormatError rather than read past its end.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool AtEnd() const { return pos_ == bytes_.size(); }
    size_t Remaining() const { return bytes_.size() - pos_; }
    size_t Position() const { return pos_; }

    const uint8_t* Take(size_t size) {
        if (size > Remaining()) throw ListFormatError("truncated");
        const uint8_t* at = bytes_.data() + pos_;
        pos_ += size;
        return at;
    }
    uint8_t Byte() { return *Take(1); }
    template <typename Int>
    Int Fixed() {
        Int value;
        std::memcpy(&value, Take(sizeof value), sizeof value);
        return value;
    }
    uint64_t Varint() {
        uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t byte = Byte();
            value |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) return value;
        }
        throw ListFormatError("bad varint");
    }
    // A count of items that take at least one byte each (or a length in bytes), so a damaged count cannot
    // reserve absurd memory.
    size_t Count() {
        const uint64_t count = Varint();
        if (count > Remaining()) throw ListFormatError("truncated");
        return static_cast<size_t>(count);
    }
    std::string String() {
        const size_t size = Count();
        return std::string(reinterpret_cast<const char*>(Take(size)), size);
    }
    std::optional<std::string> OptionalString() {
        const uint64_t marked = Varint();
        if (marked == 0) return std::nullopt;
        if (marked - 1 > Remaining()) throw ListFormatError("truncated");
        const auto size = static_cast<size_t>(marked - 1);
        return std::string(reinterpret_cast<const char*>(Take(size)), size);
    }

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

}  // namespace orbilan
