#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <SDL_ttf.h>

namespace host {

enum class TextAlign : uint8_t { Left, Center, Right };

struct TextLine {
    std::string text;
    int width = 0;  // pixels
};

// Lines of a text at one font, in pixels. Measuring and drawing share this, so what a measurement says fits is
// what gets drawn.
struct TextBlock {
    std::vector<TextLine> lines;
    int width = 0;     // widest line
    int height = 0;    // from the first line's top to the last line's bottom
    int lineSkip = 0;  // distance from one line's top to the next, line spacing included
    bool wordsFit = true;  // false when a word wider than the wrap width was cut between letters
};

// Breaks UTF-8 text into lines: at '\n' always, and when wrapWidth > 0 at spaces and after hyphens so no line is
// wider than wrapWidth; a word wider than that is broken between letters. Spaces at a wrap point are dropped.
// lineSpacing scales the distance between lines.
TextBlock LayoutText(TTF_Font* font, std::string_view text, int wrapWidth, float lineSpacing = 1.0f);

// Width in pixels of a single line of UTF-8 text.
int LineWidth(TTF_Font* font, const std::string& line);

}  // namespace host
