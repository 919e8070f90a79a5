#include "host/render/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "host/scene/TextMeasurer.h"

namespace host {
namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset just after the first `count` code points of s (or s.size()).
size_t CodePointsToBytes(std::string_view s, int count) {
    size_t at = 0;
    for (int n = 0; n < count && at < s.size(); ++n) {
        ++at;
        while (at < s.size() && IsContinuationByte(s[at])) ++at;
    }
    return at;
}

size_t SkipSpaces(std::string_view s, size_t at) {
    while (at < s.size() && s[at] == ' ') ++at;
    return at;
}

std::string_view TrimTrailingSpaces(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// How many bytes of a word fit in width: at least one letter, so every line makes progress.
size_t BytesThatFit(TTF_Font* font, std::string_view word, int width) {
    std::string copy(word);
    int extent = 0;
    int count = 0;
    TTF_MeasureUTF8(font, copy.c_str(), width, &extent, &count);
    return CodePointsToBytes(word, std::max(1, count));
}

void AddLine(TTF_Font* font, TextBlock& block, std::string_view text) {
    TextLine line;
    line.text = std::string(text);
    line.width = LineWidth(font, line.text);
    block.width = std::max(block.width, line.width);
    block.lines.push_back(std::move(line));
}

void LayoutParagraph(TTF_Font* font, std::string_view paragraph, int wrapWidth, TextBlock& block) {
    if (wrapWidth <= 0) {
        AddLine(font, block, paragraph);
        return;
    }
    size_t lineStart = 0;
    size_t lineEnd = 0;  // end of the last word that fits on the current line
    size_t at = 0;
    while (true) {
        size_t wordStart = SkipSpaces(paragraph, at);
        if (wordStart >= paragraph.size()) break;
        size_t wordEnd = NextLineBreak(paragraph, wordStart);
        std::string candidate(paragraph.substr(lineStart, wordEnd - lineStart));
        if (LineWidth(font, candidate) <= wrapWidth) {
            lineEnd = wordEnd;
            at = wordEnd;
            continue;
        }
        if (lineEnd > lineStart) {
            // The word goes to the next line.
            AddLine(font, block, TrimTrailingSpaces(paragraph.substr(lineStart, lineEnd - lineStart)));
            lineStart = lineEnd = wordStart;
            at = wordStart;
            continue;
        }
        // The word alone is too wide: cut it where it stops fitting.
        block.wordsFit = false;
        size_t cut = wordStart + BytesThatFit(font, paragraph.substr(wordStart, wordEnd - wordStart), wrapWidth);
        AddLine(font, block, paragraph.substr(wordStart, cut - wordStart));
        lineStart = lineEnd = at = cut;
    }
    // A paragraph with no words still takes its line.
    if (lineEnd > lineStart || lineStart == 0) {
        AddLine(font, block, TrimTrailingSpaces(paragraph.substr(lineStart, lineEnd - lineStart)));
    }
}

}  // namespace

int LineWidth(TTF_Font* font, const std::string& line) {
    if (line.empty()) return 0;
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(font, line.c_str(), &w, &h) != 0) return 0;
    return w;
}

TextBlock LayoutText(TTF_Font* font, std::string_view text, int wrapWidth, float lineSpacing) {
    TextBlock block;
    block.lineSkip = std::max(1, static_cast<int>(std::lround(TTF_FontLineSkip(font) * std::max(0.0f, lineSpacing))));
    if (text.empty()) return block;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        std::string_view paragraph = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
        LayoutParagraph(font, paragraph, wrapWidth, block);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const int n = static_cast<int>(block.lines.size());
    block.height = (n - 1) * block.lineSkip + TTF_FontHeight(font);
    return block;
}

}  // namespace host
