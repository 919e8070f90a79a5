/*
 * Follows text from font files to pixels: whether the fonts hold the letters needed, how text is
 * cut into lines, how it is measured in canvas units, and how the cache rasterises, keeps and
 * drops the results. Expected widths are measured with the font under test, so they need no fixed
 * pixel figures. The cache tests count rasterisations to tell a stored text from one made anew,
 * and the last one paints a cached texture and reads the pixels back.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "PixelProbe.h"
#include "host/render/FontLibrary.h"
#include "host/render/Painter.h"
#include "host/render/RenderTarget.h"
#include "host/render/TextCache.h"
#include "host/render/TextLayout.h"
#include "host/render/TtfTextMeasurer.h"

namespace host {
namespace {

// Sentences with the letters each of the app's languages needs beyond plain ASCII.
const std::vector<std::pair<const char*, std::string>> LANGUAGE_SAMPLES = {
    {"en", "New followers: 12"},
    {"da", "Æbler, øl og blåbær — ÆØÅ"},
    {"de", "Größe, Übermäßig, Ärger, Öl — ẞ"},
    {"es", "Señor, ¿cómo estás? ¡Año! Ññ Úú"},
    {"fr", "Garçon, où êtes-vous ? Œuvre, Ÿ, ÀÂÇÉÈÊËÎÏÔÙÛ"},
    {"it", "Città, perché, più, così — ÀÈÉÌÒÙ"},
    {"pt", "Ação, não, põe, você, à, É, Õ, Ã"},
    {"tr", "Ğğ Iı İi Şş Çç Öö Üü — takipçi"},
};

// Decodes the UTF-8 letter that starts at `at` and moves `at` to the next one. Needs valid UTF-8
// with `at` on a lead byte, since neither is checked.
char32_t NextCodePoint(const std::string& s, size_t& at) {
    unsigned char c = static_cast<unsigned char>(s[at]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    // The mask keeps the lead byte's own bits: 5, 4 or 3 of them for 1, 2 or 3 further bytes. For
    // ğ, bytes C4 9F, that is 4, then (4 << 6) | 0x1F = 0x11F.
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[at + 1 + i]) & 0x3F);
    at += 1 + extra;
    return cp;
}

struct TextFixture : ::testing::Test {
    FontLibrary fonts;
    TTF_Font* Font(int size = 20) { return fonts.Get(size, FontStyle::Normal); }
};

TEST_F(TextFixture, EveryLetterOfTheEightLanguagesHasAGlyphInBothWeights) {
    for (FontStyle style : {FontStyle::Normal, FontStyle::Bold}) {
        TTF_Font* font = fonts.Get(20, style);
        for (const auto& [language, sample] : LANGUAGE_SAMPLES) {
            // No step of its own: NextCodePoint moves `at` on by the bytes it read.
            for (size_t at = 0; at < sample.size();) {
                char32_t cp = NextCodePoint(sample, at);
                EXPECT_TRUE(TTF_GlyphIsProvided32(font, cp))
                    << language << ": U+" << std::hex << static_cast<uint32_t>(cp);
            }
        }
    }
}

TEST_F(TextFixture, FontsComeFromTheShippedResources) {
    EXPECT_NE(fonts.RegularPath().find("resources/fonts/DejaVuSans.ttf"), std::string::npos) << fonts.RegularPath();
    EXPECT_NE(fonts.BoldPath().find("resources/fonts/DejaVuSans-Bold.ttf"), std::string::npos) << fonts.BoldPath();
    // An override folder without the files falls back instead of failing.
    EXPECT_FALSE(FindFontFile("DejaVuSans.ttf", "/nonexistent").empty());
    // A name found nowhere gives an empty path, not an error.
    EXPECT_TRUE(FindFontFile("NoSuchFont.ttf").empty());
}

std::vector<std::string> Lines(const TextBlock& block) {
    std::vector<std::string> out;
    for (const auto& line : block.lines) out.push_back(line.text);
    return out;
}

TEST_F(TextFixture, LinesBreakAtSpacesNewlinesAndAfterHyphens) {
    TTF_Font* font = Font();
    const int twoWords = LineWidth(font, "çok güzel");
    // The wider half of the hyphenated word: either half fits on a line, both together do not.
    const int parts = std::max(LineWidth(font, "Follower-"), LineWidth(font, "Verhältnis"));
    const int twoSpacedWords = LineWidth(font, "çok   güzel");
    struct Case {
        const char* text;
        int wrapWidth;
        std::vector<std::string> lines;
    };
    // Widths are measured from the expected lines, so each limit is only just wide enough. A wrap
    // width of 0 breaks at newlines alone, an empty line between newlines is kept, and an empty
    // text has no lines at all.
    const std::vector<Case> cases = {
        {"çok güzel bir gün", twoWords, {"çok güzel", "bir gün"}},
        {"çok güzel", twoWords, {"çok güzel"}},        // exactly as wide as allowed: one line
        {"çok   güzel   bir", twoSpacedWords, {"çok   güzel", "bir"}},  // spaces at the break go
        {"one\ntwo\n\nfour", 0, {"one", "two", "", "four"}},
        {"one two\nthree", twoWords * 4, {"one two", "three"}},
        {"", twoWords, {}},
        {"Follower-Verhältnis", parts, {"Follower-", "Verhältnis"}},
        {"ein Follower-Verhältnis", LineWidth(font, "ein Follower-"), {"ein Follower-", "Verhältnis"}},
    };
    for (const auto& c : cases) {
        const TextBlock block = LayoutText(font, c.text, c.wrapWidth);
        EXPECT_EQ(Lines(block), c.lines) << c.text;
        // Breaking at a space or hyphen was enough in each case, so no word had to be cut.
        EXPECT_TRUE(block.wordsFit) << c.text;
    }
}

TEST_F(TextFixture, AnOverlongWordIsCutBetweenLettersNeverInsideOne) {
    TTF_Font* font = Font();
    const std::string word = "şğüöçıŞĞÜÖÇİæøåßñéàãõ";
    // Room for four of the 21 letters. Each letter takes two bytes in UTF-8, so a cut at the wrong
    // byte would show.
    const int wrap = LineWidth(font, "şğüö");
    TextBlock block = LayoutText(font, word, wrap);
    ASSERT_GT(block.lines.size(), 2u);
    std::string joined;
    for (const auto& line : block.lines) {
        EXPECT_LE(line.width, wrap) << line.text;
        EXPECT_FALSE(line.text.empty());
        // A line never starts with a continuation byte: no letter was split.
        EXPECT_NE(static_cast<unsigned char>(line.text[0]) & 0xC0, 0x80) << line.text;
        joined += line.text;
    }
    // Nothing is lost or added at the cuts, not even a hyphen.
    EXPECT_EQ(joined, word);
    EXPECT_FALSE(block.wordsFit);
    // Narrower than one letter still progresses one letter per line.
    EXPECT_EQ(LayoutText(font, "ab", 1).lines.size(), 2u);
}

TEST_F(TextFixture, MeasurerWorksInCanvasUnitsAtTheDrawnPixelSize) {
    // Two pixels per canvas unit, so size 12 is measured with the 24 pixel font.
    TtfTextMeasurer measurer(fonts, 2.0f);
    const std::string text = "Seguidores que não te seguem de volta";
    TextMetrics wide = measurer.Measure(text, 12.0f, FontStyle::Normal, 0.0f);
    ASSERT_EQ(wide.lines.size(), 1u);
    // Pixels at the 24 px font, halved back into canvas units.
    EXPECT_FLOAT_EQ(wide.width, LineWidth(fonts.Get(24, FontStyle::Normal), text) / 2.0f);

    // The limit is given in canvas units, like the result: half the width of the unwrapped line
    // forces at least two lines.
    TextMetrics wrapped = measurer.Measure(text, 12.0f, FontStyle::Normal, wide.width / 2.0f);
    EXPECT_GE(wrapped.lines.size(), 2u);
    EXPECT_LE(wrapped.width, wide.width / 2.0f);
    EXPECT_GT(wrapped.height, wide.height * 1.5f);
    // Same text and width as before; only the last argument differs, and it must make the block
    // taller.
    TextMetrics spaced = measurer.Measure(text, 12.0f, FontStyle::Normal, wide.width / 2.0f, 2.0f);
    EXPECT_GT(spaced.height, wrapped.height);
    EXPECT_GT(measurer.Measure(text, 12.0f, FontStyle::Bold, 0.0f).width, wide.width);
}

// The cache holds at most three entries here, so a fourth text is enough to force one out. It
// draws through the target's renderer, so the target is declared first.
struct TextCacheFixture : TextFixture {
    SurfaceTarget target{320, 200};
    TextCache cache{target.Renderer(), fonts, 3};
    TextLook look{18, FontStyle::Normal, Rgba8{0, 0, 0, 255}, 0, TextAlign::Left};
};

TEST_F(TextCacheFixture, AnUnchangedTextIsRasterisedOnce) {
    TextTexture first = cache.Get("Takipçiler", look);
    ASSERT_NE(first.texture, nullptr);
    TextTexture again = cache.Get("Takipçiler", look);
    EXPECT_EQ(again.texture, first.texture);
    EXPECT_EQ(cache.Rasterisations(), 1u);
    // An empty text has no texture and does not count as a rasterisation.
    EXPECT_EQ(cache.Get("", look).texture, nullptr);
    EXPECT_EQ(cache.Rasterisations(), 1u);
}

TEST_F(TextCacheFixture, EveryPartOfTheLookMakesItsOwnEntry) {
    cache.Get("Følgere", look);
    std::vector<TextLook> variants(5, look);
    variants[0].pixelSize = 19;
    variants[1].style = FontStyle::Bold;
    variants[2].color = Rgba8{255, 0, 0, 255};
    variants[3].wrapWidth = 30;
    variants[4].align = TextAlign::Right;
    // The fixture's cache would drop entries at its limit of three; this one has room for all six,
    // the plain look and its five variants.
    TextCache big(target.Renderer(), fonts);
    big.Get("Følgere", look);
    for (const auto& v : variants) big.Get("Følgere", v);
    EXPECT_EQ(big.Rasterisations(), 6u);
    EXPECT_EQ(big.Size(), 6u);
}

TEST_F(TextCacheFixture, TheLeastRecentlyUsedTextIsDroppedFirst) {
    cache.Get("a", look);
    cache.Get("b", look);
    cache.Get("c", look);
    cache.Get("a", look);  // a is now the most recent; b the least
    // The fourth text drops b at once, as no frame was begun that would protect it. Then a and c
    // are still found, and b has to be rasterised a fifth time.
    cache.Get("d", look);
    EXPECT_EQ(cache.Size(), 3u);
    EXPECT_EQ(cache.Rasterisations(), 4u);
    cache.Get("a", look);
    cache.Get("c", look);
    EXPECT_EQ(cache.Rasterisations(), 4u);
    cache.Get("b", look);
    EXPECT_EQ(cache.Rasterisations(), 5u);
}

// A frame's drawing is recorded before it reaches SDL, so every text it got must survive until the next frame,
// even past the cache's limits; the next frame trims the cache back to them, oldest first.
TEST_F(TextCacheFixture, TheCurrentFramesTextsOutlastTheLimitUntilTheNextFrame) {
    cache.BeginFrame();
    // Five texts in one frame pass the limit of three, and all of them stay.
    for (const char* t : {"a", "b", "c", "d", "e"}) ASSERT_NE(cache.Get(t, look).texture, nullptr);
    EXPECT_EQ(cache.Size(), 5u);
    cache.BeginFrame();
    // Trimmed to c, d and e, the three used last.
    EXPECT_EQ(cache.Size(), 3u);
    cache.Get("e", look);
    EXPECT_EQ(cache.Rasterisations(), 5u);
    // The sixth rasterisation. Of c, d and e, e was used in this frame and c is older than d, so c
    // goes; that is why d is still found below.
    cache.Get("a", look);  // beyond the limit again: the oldest entry not used in this frame goes
    EXPECT_EQ(cache.Size(), 3u);
    EXPECT_EQ(cache.Rasterisations(), 6u);
    cache.Get("d", look);
    EXPECT_EQ(cache.Rasterisations(), 6u);
}

TEST_F(TextCacheFixture, WrappedLinesAreAlignedInsideTheTexture) {
    Painter painter(target.Renderer());
    TTF_Font* font = fonts.Get(18, FontStyle::Normal);
    // Exactly the width of the first three words, so the "i" has to go to a second line.
    look.wrapWidth = LineWidth(font, "wide wide wide");
    look.align = TextAlign::Right;
    painter.BeginFrame(Rgba8{255, 255, 255, 255});
    TextTexture t = cache.Get("wide wide wide i", look);  // a long line over a short one
    ASSERT_NE(t.texture, nullptr);
    // As wide as the wrap width, so pixel columns of the target can be read as places within the
    // line.
    EXPECT_EQ(t.width, look.wrapWidth);
    painter.DrawTexture(t.texture, {0, 0, static_cast<float>(t.width), static_cast<float>(t.height)});
    Picture p = *target.ReadPixels();
    // The distance from one line to the next, hence the row where the second line begins.
    const int skip = TTF_FontLineSkip(font);
    const Rgba8 white{255, 255, 255, 255};
    // The short second line sits at the right end: ink in its right quarter, none in its left half.
    EXPECT_GT(testing::CountDiffering(p, t.width * 3 / 4, skip, t.width, t.height, white), 0);
    // Starts two rows lower than the check above, to keep clear of the long first line, which has
    // ink in the left half.
    EXPECT_EQ(testing::CountDiffering(p, 0, skip + 2, t.width / 2, t.height, white), 0);
}

}  // namespace
}  // namespace host
