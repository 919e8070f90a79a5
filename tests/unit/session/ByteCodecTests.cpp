#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "session/records/ByteCodec.h"

namespace orbilan {
namespace {

TEST(ByteCodec, VarintsHaveTheStoredLayoutAndSize) {
    struct Case {
        uint64_t value;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {std::numeric_limits<uint64_t>::max(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        ByteWriter(out).Varint(c.value);
        EXPECT_EQ(out, c.bytes) << c.value;
        EXPECT_EQ(VarintSize(c.value), c.bytes.size()) << c.value;
        ByteReader in(out);
        EXPECT_EQ(in.Varint(), c.value);
        EXPECT_TRUE(in.AtEnd());
    }
}

TEST(ByteCodec, MixedFieldsReadBackAsWrittenWithAbsentAndEmptyTextApart) {
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    out.Byte(7);
    out.Fixed<int64_t>(-2);
    out.Fixed<uint16_t>(0xBEEF);
    out.String("");
    out.String("héllo");
    out.OptionalString(std::nullopt);
    out.OptionalString(std::string());
    out.OptionalString(std::string("x"));
    EXPECT_EQ(bytes.size(), 1 + 8 + 2 + StringSize("") + StringSize("héllo") + OptionalStringSize(std::nullopt) +
                                OptionalStringSize(std::string()) + OptionalStringSize(std::string("x")));
    // Little-endian fixed integers, as files written before hold them.
    EXPECT_EQ(bytes[9], 0xEF);
    EXPECT_EQ(bytes[10], 0xBE);

    ByteReader in(bytes);
    EXPECT_EQ(in.Byte(), 7);
    EXPECT_EQ(in.Fixed<int64_t>(), -2);
    EXPECT_EQ(in.Fixed<uint16_t>(), 0xBEEF);
    EXPECT_EQ(in.String(), "");
    EXPECT_EQ(in.String(), "héllo");
    EXPECT_EQ(in.OptionalString(), std::nullopt);
    EXPECT_EQ(in.OptionalString(), std::optional<std::string>(""));
    EXPECT_EQ(in.OptionalString(), std::optional<std::string>("x"));
    EXPECT_TRUE(in.AtEnd());
}

TEST(ByteCodec, DamagedBytesThrowInsteadOfReadingPastTheEnd) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::function<void(ByteReader&)> read;
    };
    const Case cases[] = {
        {"empty byte", {}, [](ByteReader& in) { in.Byte(); }},
        {"short fixed", {1, 2, 3}, [](ByteReader& in) { in.Fixed<uint32_t>(); }},
        {"varint cut", {0x80, 0x80}, [](ByteReader& in) { in.Varint(); }},
        {"varint of 11 bytes", std::vector<uint8_t>(11, 0x80), [](ByteReader& in) { in.Varint(); }},
        {"string longer than the rest", {5, 'a', 'b'}, [](ByteReader& in) { in.String(); }},
        {"optional longer than the rest", {4, 'a', 'b'}, [](ByteReader& in) { in.OptionalString(); }},
        {"absurd count", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, [](ByteReader& in) { in.Count(); }},
    };
    for (const Case& c : cases) {
        ByteReader in(c.bytes);
        EXPECT_THROW(c.read(in), ListFormatError) << c.name;
    }
}

}  // namespace
}  // namespace orbilan
