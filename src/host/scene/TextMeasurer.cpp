/*
 * Steps through UTF-8 by code point, breaks text into lines and measures it without a font.
 * Utf8NextBoundary is the base: counting, decoding, splitting and measuring advance by it, so they
 * agree on what one character is, even for malformed bytes. BreakLines takes pieces from
 * NextLineBreak and asks a caller's width function whether they fit. The fallback measurer
 * supplies a fixed width per code point and derives the size from the resulting lines.
 */
#include "host/scene/TextMeasurer.h"

#include <algorithm>

namespace host {

namespace {
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

// For an offset inside the text the result is greater than i, which is what lets the loops built
// on it end.
size_t Utf8NextBoundary(std::string_view s, size_t i) {
    if (i >= s.size()) return s.size();
    const auto lead = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the length: 0xC3 starts two bytes, 0xE2 three, 0xF0 four. A
    // stray continuation byte counts as one.
    size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // A sequence cut short or with a bad byte counts its lead byte alone.
    for (size_t k = 1; k < len; ++k) {
        if (i + k >= s.size() || !IsContinuation(static_cast<unsigned char>(s[i + k]))) return i + 1;
    }
    return i + len;
}

size_t Utf8PreviousBoundary(std::string_view s, size_t i) {
    if (i == 0) return 0;
    i = std::min(i, s.size());
    // Walks back over at most three continuation bytes. For E2 82 AC with i = 3 it reaches 0,
    // whose sequence ends at 3, so 0 is returned. For 'a' followed by a stray 0x80 with i = 2 it
    // also reaches 0, but that sequence ends at 1, so the result is 1.
    size_t start = i - 1;
    while (start > 0 && i - start < 4 && IsContinuation(static_cast<unsigned char>(s[start]))) --start;
    // Only accept the lead byte if its sequence really ends at i; otherwise step one byte.
    return Utf8NextBoundary(s, start) == i ? start : i - 1;
}

size_t Utf8CodePointCount(std::string_view s) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); i = Utf8NextBoundary(s, i)) ++count;
    return count;
}

// The offset must lie inside the text, since the lead byte is read without a check.
char32_t Utf8Decode(std::string_view s, size_t i) {
    const size_t end = Utf8NextBoundary(s, i);
    const auto lead = static_cast<unsigned char>(s[i]);
    const size_t len = end - i;
    if (len == 1) return lead < 0x80 ? lead : 0xFFFD;
    // Keeps the lead byte's payload bits: five for two bytes, four for three, three for four. E2
    // 82 AC gives 2, then 0x82, then 0x20AC.
    char32_t cp = lead & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

// In "Engagement-Rate now" a start of 0 gives 11, just past the hyphen, and a start of 11 gives
// 15, the space. From a start on a non-space character the result lies further on, so BreakLines
// moves forward.
size_t NextLineBreak(std::string_view paragraph, size_t wordStart) {
    const size_t space = std::min(paragraph.find(' ', wordStart), paragraph.size());
    // After a hyphen with a letter before it and one after it: "Engagement-|Rate", never "-|5" or "word-| ".
    for (size_t i = wordStart + 1; i + 1 < space; ++i) {
        if (paragraph[i] == '-') return i + 1;
    }
    return space;
}

// Returns at least one line, even for empty text, and a trailing newline adds an empty one.
std::vector<std::string> BreakLines(std::string_view text, float maxWidth,
                                    const std::function<float(std::string_view)>& advance, bool* wordsFit) {
    std::vector<std::string> lines;
    if (wordsFit) *wordsFit = true;
    size_t paragraphStart = 0;
    while (true) {
        const size_t newline = text.find('\n', paragraphStart);
        const std::string_view paragraph =
            text.substr(paragraphStart, newline == std::string_view::npos ? std::string_view::npos
                                                                           : newline - paragraphStart);
        if (maxWidth <= 0.0f) {
            lines.emplace_back(paragraph);
        } else {
            // Greedy: add pieces (words, or the parts of a word after its hyphens) while they fit. Only a piece
            // wider than the line is split between code points, the last resort once the text can shrink no more.
            std::string line;
            size_t i = 0;
            bool afterSpace = false;  // the piece follows a space, which goes when the line breaks there
            while (i < paragraph.size()) {
                // Spaces are only remembered, so when wrapping a run of them shrinks to one, and
                // those at either end of a paragraph vanish. The unwrapped branch above keeps
                // them.
                if (paragraph[i] == ' ') {
                    ++i;
                    afterSpace = true;
                    continue;
                }
                const size_t pieceEnd = NextLineBreak(paragraph, i);
                const std::string_view piece = paragraph.substr(i, pieceEnd - i);
                const std::string candidate =
                    line.empty() ? std::string(piece) : line + (afterSpace ? " " : "") + std::string(piece);
                if (advance(candidate) <= maxWidth) {
                    line = candidate;
                } else if (!line.empty() && advance(piece) <= maxWidth) {
                    lines.push_back(line);
                    line = std::string(piece);
                } else {
                    // This flag is what makes Text::FittedFontSize try a smaller size.
                    if (wordsFit) *wordsFit = false;
                    if (!line.empty()) {
                        lines.push_back(line);
                        line.clear();
                    }
                    size_t k = 0;
                    while (k < piece.size()) {
                        const size_t next = Utf8NextBoundary(piece, k);
                        std::string extended = line + std::string(piece.substr(k, next - k));
                        // The check for an empty line lets a single code point wider than maxWidth
                        // stand alone; without it the loop would never advance. Otherwise k stays
                        // put and the same code point is retried on a fresh line. At 12 units each
                        // and a width of 30, "abcde" gives "ab", "cd" and an open "e" that later
                        // pieces may join.
                        if (!line.empty() && advance(extended) > maxWidth) {
                            lines.push_back(line);
                            line.clear();
                            continue;
                        }
                        line = std::move(extended);
                        k = next;
                    }
                }
                i = pieceEnd;
                afterSpace = false;
            }
            // Pushed even when empty, so blank paragraphs keep their height.
            lines.push_back(line);
        }
        if (newline == std::string_view::npos) break;
        paragraphStart = newline + 1;
    }
    return lines;
}

float FallbackTextMeasurer::AdvanceOf(char32_t, float fontSize) { return fontSize * 0.5f; }

// The style has no effect on the result. Two lines at size 24 with spacing 1 are 57.6 high.
TextMetrics FallbackTextMeasurer::Measure(std::string_view utf8, float fontSize, FontStyle, float maxWidth,
                                          float lineSpacing) const {
    auto advance = [fontSize](std::string_view piece) {
        float width = 0.0f;
        for (size_t i = 0; i < piece.size(); i = Utf8NextBoundary(piece, i)) width += AdvanceOf(Utf8Decode(piece, i), fontSize);
        return width;
    };
    TextMetrics metrics;
    metrics.lines = BreakLines(utf8, maxWidth, advance, &metrics.wordsFit);
    for (const auto& line : metrics.lines) metrics.width = std::max(metrics.width, advance(line));
    metrics.height = static_cast<float>(metrics.lines.size()) * fontSize * 1.2f * lineSpacing;
    return metrics;
}

}  // namespace host
