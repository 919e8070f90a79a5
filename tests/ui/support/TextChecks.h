#pragma once

#include <string>

#include "host/scene/Text.h"

namespace orbilan::test {

// What is wrong with a text as laid out in its rectangle, or empty: it runs out of the rectangle, or one of its
// lines ends inside a word (a reader expects breaks at spaces and after hyphens only).
inline std::string TextLayoutFault(const host::Text& text) {
    const std::string& s = text.GetText();
    const host::TextMetrics metrics = text.Measure();
    size_t at = 0;
    for (const std::string& line : metrics.lines) {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\n')) ++at;
        if (s.compare(at, line.size(), line) != 0) return "lines that are not the text's: \"" + line + "\"";
        at += line.size();
        const bool atBreak = at >= s.size() || s[at] == ' ' || s[at] == '\n' || (!line.empty() && line.back() == '-');
        if (!atBreak) return "breaks inside a word after \"" + line + "\"";
    }
    if (!text.Fits()) return "does not fit";
    return {};
}

}  // namespace orbilan::test
