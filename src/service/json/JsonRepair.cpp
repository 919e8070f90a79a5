#include "service/json/JsonRepair.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace orbilan::json {

namespace {

constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";
constexpr std::string_view ESCAPED_REPLACEMENT = "\\ufffd";

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of "\uXXXX" at `at` (the backslash), or -1.
int32_t EscapedUnit(std::string_view text, size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    int32_t unit = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool IsContinuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return c >= low && c <= high;
}

// Length of the well-formed UTF-8 sequence that starts at `at`, or 0 when the bytes there are none.
size_t Utf8SequenceLength(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0; };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return IsContinuation(byte(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;  // no encoded surrogates
        return IsContinuation(byte(1), low, high) && IsContinuation(byte(2)) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
        return IsContinuation(byte(1), low, high) && IsContinuation(byte(2)) && IsContinuation(byte(3)) ? 4 : 0;
    }
    return 0;
}

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// Whether a number token holds more than a 64-bit integer or a double can.
bool OutOfRange(std::string_view token) {
    const char* first = token.data();
    const char* last = token.data() + token.size();
    if (token.find_first_of(".eE") == std::string_view::npos) {
        std::int64_t signedValue = 0;
        auto [end, ec] = std::from_chars(first, last, signedValue);
        if (ec != std::errc::result_out_of_range) return false;
        if (token.front() == '-') return true;
        std::uint64_t unsignedValue = 0;
        return std::from_chars(first, last, unsignedValue).ec == std::errc::result_out_of_range;
    }
    double value = 0;
    return std::from_chars(first, last, value).ec == std::errc::result_out_of_range;
}

// Copies one string token from its opening quote at `at`; returns the position after it.
size_t CopyString(std::string_view text, size_t at, std::string& out, bool& changed) {
    out += '"';
    size_t i = at + 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            out += '"';
            return i + 1;
        }
        if (c == '\\') {
            const int32_t unit = EscapedUnit(text, i);
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                const int32_t next = EscapedUnit(text, i + 6);
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    out.append(text.substr(i, 12));
                    i += 12;
                } else {
                    out += ESCAPED_REPLACEMENT;
                    changed = true;
                    i += 6;
                }
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                out += ESCAPED_REPLACEMENT;
                changed = true;
                i += 6;
            } else {
                // Any other escape as it is, a broken one included: the reader judges it.
                const size_t length = unit >= 0 ? 6 : 2;
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        const size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            out += REPLACEMENT_CHARACTER;
            changed = true;
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return i;  // no closing quote: the text stays truncated
}

}  // namespace

std::optional<std::string> RepairOddMembers(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 64);
    bool changed = false;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            i = CopyString(text, i, out, changed);
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            size_t end = i + 1;
            while (end < text.size() && IsNumberChar(text[end])) ++end;
            const std::string_view token = text.substr(i, end - i);
            if (OutOfRange(token)) {
                out += '"';
                out.append(token);
                out += '"';
                changed = true;
            } else {
                out.append(token);
            }
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    if (!changed) return std::nullopt;
    return out;
}

}  // namespace orbilan::json
