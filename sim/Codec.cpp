/*
 * Converts between the text forms of web requests and pages and plain strings: percent-encoding,
 * form bodies, cookie headers, Base64 and JSON inside a script. The functions keep no state and
 * return new strings. The two list parsers cut their input at separators, keep order and
 * duplicates, and tolerate malformed pieces; only Base64Decode reports bad input, with nullopt.
 */
#include "sim/Codec.h"

#include <array>

namespace sim {

namespace {

// Returns -1 for a character that is not a hex digit, which PercentDecode tests before combining.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr std::string_view BASE64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

// "%41" becomes 4 * 16 + 1 = 65, the letter A. An incomplete or invalid escape such as "%4" or
// "%zz" is copied as it stands.
std::string PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

// Splits before decoding, so an encoded "%26" or "%3D" stays part of its name or value.
NameValues DecodeForm(std::string_view text) {
    NameValues pairs;
    while (!text.empty()) {
        const size_t end = std::min(text.find('&'), text.size());
        const std::string_view item = text.substr(0, end);
        if (!item.empty()) {
            const size_t equals = item.find('=');
            if (equals == std::string_view::npos) {
                pairs.emplace_back(PercentDecode(item, true), std::string());
            } else {
                pairs.emplace_back(PercentDecode(item.substr(0, equals), true),
                                   PercentDecode(item.substr(equals + 1), true));
            }
        }
        // The last item has no separator after it, so the step is capped at what is left.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return pairs;
}

NameValues ParseCookies(std::string_view header) {
    NameValues pairs;
    while (!header.empty()) {
        const size_t end = std::min(header.find(';'), header.size());
        const std::string_view item = Trim(header.substr(0, end));
        const size_t equals = item.find('=');
        // A piece without an equals sign is dropped, whereas DecodeForm keeps it with an empty
        // value. Only the first sign splits, so a value may contain more of them.
        if (equals != std::string_view::npos) {
            pairs.emplace_back(std::string(Trim(item.substr(0, equals))), std::string(Trim(item.substr(equals + 1))));
        }
        header.remove_prefix(std::min(end + 1, header.size()));
    }
    return pairs;
}

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to unsigned char keep bytes above 127 from being sign-extended into the
        // neighbouring bits.
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += BASE64[n >> 18 & 63];
        out += BASE64[n >> 12 & 63];
        out += BASE64[n >> 6 & 63];
        out += BASE64[n & 63];
    }
    // One leftover byte gives two characters and "==", two give three and "=": "M" becomes "TQ==".
    if (i + 1 == bytes.size()) {
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        out += BASE64[n >> 18 & 63];
        out += BASE64[n >> 12 & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += BASE64[n >> 18 & 63];
        out += BASE64[n >> 12 & 63];
        out += BASE64[n >> 6 & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        const size_t value = BASE64.find(c);
        if (value == std::string_view::npos) return std::nullopt;
        // Old bits may shift out at the top, since only the lowest few are still unread.
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    // Fewer than eight leftover bits are discarded, so missing padding is accepted.
    return out;
}

// Changes ASCII letters only and does not depend on the locale.
std::string ToLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string EscapeForScript(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    for (size_t i = 0; i < json.size(); ++i) {
        out.push_back(json[i]);
        // Turns "</" into "<\/". JSON reads an escaped slash as a plain one, so the parsed value
        // stays the same.
        if (json[i] == '<' && i + 1 < json.size() && json[i + 1] == '/') out.push_back('\\');
    }
    return out;
}

}  // namespace sim
