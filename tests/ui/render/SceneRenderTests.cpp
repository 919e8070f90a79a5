/*
 * Draws one test canvas of text lines, pictures and a scrolling list of thirty rows, then judges
 * the renderer by the pixels left on the target, by its culling and rasterising counts, and by
 * whether Render reports a drawing. The fixture builds the scene afresh for each test. A test
 * changes elements, lays the scene out and only then renders, because drawing uses the places that
 * layout worked out. Expected places are written in canvas units and turned into pixels with one
 * factor, 0.8.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../unit/platform/TestSupport.h"
#include "PixelProbe.h"
#include "host/platform/Texture2D.h"
#include "host/render/RoundedCorners.h"
#include "host/render/SceneRenderer.h"
#include "host/scene/CanvasGroup.h"
#include "host/scene/Image.h"
#include "host/scene/LayoutGroup.h"
#include "host/scene/Scene.h"
#include "host/scene/ScrollRect.h"
#include "host/scene/Text.h"
#include "support/Placement.h"

namespace host {
namespace {

using testing::CountDiffering;
using testing::Near;
using testing::PixelAt;
using testing::PlaceTopLeft;

// 480 x 800 pixels: 0.8 pixels per canvas unit, a canvas of 600 x 1000.
constexpr int WIDTH = 480;
constexpr int HEIGHT = 800;
constexpr float PPU = 0.8f;
// The colour the fixture gives its Background image, so a pixel near it counts as having nothing
// drawn on top.
const Rgba8 BACKGROUND{242, 243, 247, 255};
const Color INK{0.1f, 0.1f, 0.15f, 1.0f};

// Shares its indexes with the fixture's languageTexts: tests label failures and restore a changed
// text by the same index.
const std::vector<std::string> LANGUAGE_LINES = {
    "New followers", "Følgere der ikke følger dig", "Größe der Übersicht", "Señor, año, ¿cómo?",
    "Garçon, où êtes-vous ?", "Città più perché", "Ação, não, põe", "Takipçi ğ ı ş İ",
};

// Canvas units to target pixels: the box at 20, 440 of 300 x 60 becomes 16, 352 of 240 x 48.
PixelRect Px(float x, float y, float w, float h) { return PixelRect{x * PPU, y * PPU, w * PPU, h * PPU}; }

std::shared_ptr<Sprite> SpriteOf(Picture picture) {
    auto texture = std::make_shared<Texture2D>();
    texture->SetPixels(std::move(picture));
    return Sprite::OverWholeTexture(std::move(texture));
}

// Top half red, bottom half blue: shows whether pictures come out upside down.
Picture RedOverBlue() {
    Picture p = Picture::Filled(20, 20, 0x0000FFFF);
    // Four bytes a pixel, top row first: the first 800 of the 1600 bytes are the upper ten rows.
    // Only red and blue are swapped, so alpha stays opaque.
    for (size_t i = 0; i < p.rgba.size() / 2; i += 4) {
        p.rgba[i] = 255;
        p.rgba[i + 2] = 0;
    }
    return p;
}

// Fits a byte for all thirty rows: row 29 gives 214, 150, 75. Neighbours differ by 6 in red and 5
// in blue, more than Near's default tolerance of 3, so a row cannot pass for the one beside it.
Rgba8 RowColor(int i) { return Rgba8{static_cast<uint8_t>(40 + i * 6), 150, static_cast<uint8_t>(220 - i * 5), 255}; }

struct SceneRenderFixture : ::testing::Test {
    FontLibrary fonts;
    SurfaceTarget target{WIDTH, HEIGHT};
    Scene scene{WIDTH, HEIGHT};
    // Built on the target and fonts and later attached to the scene, so it is declared after all
    // three and destroyed before them.
    SceneRenderer renderer{target, fonts};
    std::vector<Text*> languageTexts;
    Text* centred = nullptr;
    Element* content = nullptr;
    Element* hidden = nullptr;

    void SetUp() override {
        renderer.Attach(scene);
        // Black, unlike the Background image that covers the canvas: a spot that image failed to
        // cover would not match BACKGROUND.
        renderer.clearColor = Rgba8{0, 0, 0, 255};
        Element& background = scene.Root().AddChild("Background");
        background.Rect().Stretch();
        background.AddComponent<Image>().color = Color{242 / 255.0f, 243 / 255.0f, 247 / 255.0f, 1};

        for (size_t i = 0; i < LANGUAGE_LINES.size(); ++i) {
            Text& t = PlaceTopLeft(scene.Root(), "Lang" + std::to_string(i), 20, 20 + 50.0f * i, 560, 40)
                          .AddComponent<Text>();
            t.text = LANGUAGE_LINES[i];
            t.fontSize = 28;
            t.color = INK;
            languageTexts.push_back(&t);
        }
        Element& box = PlaceTopLeft(scene.Root(), "Box", 20, 440, 300, 60);
        centred = &box.AddComponent<Text>();
        centred->text = "Çç";
        centred->fontSize = 30;
        centred->color = INK;
        centred->alignment = TextAnchor::MiddleCenter;

        PlaceTopLeft(scene.Root(), "Photo", 400, 450, 150, 150).AddComponent<Image>().sprite = SpriteOf(RedOverBlue());
        Image& avatar = PlaceTopLeft(scene.Root(), "Avatar", 400, 620, 100, 100).AddComponent<Image>();
        // Three times as wide as high, so the square cut from the middle is exactly the green
        // band, columns 30 to 59.
        Picture bands = Picture::Filled(90, 30, 0x0000FFFF);  // blue | green | red
        for (int y = 0; y < 30; ++y)
            for (int x = 30; x < 90; ++x) {
                uint8_t* px = &bands.rgba[(static_cast<size_t>(y) * 90 + static_cast<size_t>(x)) * 4];
                px[0] = x < 60 ? 0 : 255;
                px[1] = x < 60 ? 255 : 0;
                px[2] = 0;
            }
        avatar.sprite = SpriteOf(std::move(bands));
        avatar.circleMask = true;

        Element& list = PlaceTopLeft(scene.Root(), "List", 20, 520, 360, 440);
        ScrollRect& scroll = list.AddComponent<ScrollRect>();
        Element& c = list.AddChild("Content");
        // As wide as the list and pinned to its top edge by anchors and pivot, so raising
        // anchoredPosition.y moves the rows up by that many units.
        c.Rect().anchorMin = {0, 1};
        c.Rect().anchorMax = {1, 1};
        c.Rect().pivot = {0.5f, 1};
        c.Rect().sizeDelta = {0, 0};
        auto& column = c.AddComponent<VerticalLayoutGroup>();
        column.spacing = 10;
        for (int i = 0; i < 30; ++i) {
            Element& row = c.AddChild("Row" + std::to_string(i));
            // With the spacing of 10, row i starts 100 * i units down the content; the scroll
            // offsets in the tests rest on this.
            row.Rect().sizeDelta = {0, 90};
            Rgba8 color = RowColor(i);
            row.AddComponent<Image>().color = Color{color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 1};
            row.AddComponent<RoundedCorners>().radius = 12;
            Text& label = PlaceTopLeft(row, "Label", 10, 10, 200, 40).AddComponent<Text>();
            label.text = "Row " + std::to_string(i);
            label.fontSize = 24;
            label.color = INK;
        }
        scroll.content = &c;
        content = &c;
        // Added last and as large as the canvas, so once switched on it lies over everything else.
        hidden = &PlaceTopLeft(scene.Root(), "Hidden", 0, 0, 600, 1000);
        hidden->AddComponent<Image>().color = Color{1, 0, 0, 1};
        hidden->SetActive(false);
    }

    // Ignores Render's answer: when an unchanged frame is skipped, the pixels read back are the
    // ones still on the target.
    Picture Frame() {
        scene.Layout();
        renderer.Render(scene);
        return *target.ReadPixels();
    }
};

TEST_F(SceneRenderFixture, TextsAndPicturesLandWhereTheLayoutPutsThem) {
    content->Rect().anchoredPosition.y = 500;  // five rows of 90 + 10 scrolled away
    Picture p = Frame();
    host::testing::TempDir shots;  // our own folder: the shared one may hold another user's files
    const std::string path = shots.File("scene_render_fixture.png");
    ASSERT_TRUE(target.SavePng(path));
    std::cout << "screenshot: " << path << "\n";

    for (size_t i = 0; i < languageTexts.size(); ++i) {
        PixelRect r = Px(20, 20 + 50.0f * i, 560, 40);
        int ink = CountDiffering(p, int(r.x), int(r.y), int(r.Right()), int(r.Bottom()), BACKGROUND);
        EXPECT_GT(ink, 150) << LANGUAGE_LINES[i];
        // Upper left: the ink starts at the rectangle's left edge and in its upper part.
        int firstColumn = -1;
        // Starts 4 pixels left of the box to catch ink that spills out. If no column has ink,
        // firstColumn stays -1 and the check below fails.
        for (int x = int(r.x) - 4; x < int(r.Right()) && firstColumn < 0; ++x)
            if (CountDiffering(p, x, int(r.y), x + 1, int(r.Bottom()), BACKGROUND) > 0) firstColumn = x;
        EXPECT_NEAR(firstColumn, r.x, 3) << LANGUAGE_LINES[i];
        EXPECT_EQ(CountDiffering(p, 0, int(r.y), int(r.x) - 2, int(r.Bottom()), BACKGROUND), 0);
        EXPECT_GT(CountDiffering(p, int(r.x), int(r.y), int(r.Right()), int(r.y + r.h / 2), BACKGROUND), 30);
    }

    // A middle-centre text: its ink's centre is the box's centre.
    PixelRect box = Px(20, 440, 300, 60);
    double sumX = 0, sumY = 0;
    int count = 0;
    // The tolerance of 60 leaves out faint edge pixels; the mean of the rest should lie near 136,
    // 376.
    for (int y = int(box.y); y < int(box.Bottom()); ++y)
        for (int x = int(box.x); x < int(box.Right()); ++x)
            if (!Near(PixelAt(p, x, y), BACKGROUND, 60)) sumX += x, sumY += y, ++count;
    // Has to stop the test here, as the count is the divisor in the next two checks.
    ASSERT_GT(count, 20);
    EXPECT_NEAR(sumX / count, box.x + box.w / 2, 4);
    EXPECT_NEAR(sumY / count, box.y + box.h / 2, 5);

    // The picture the right way up, and nothing of it outside its rectangle.
    PixelRect photo = Px(400, 450, 150, 150);
    EXPECT_TRUE(Near(PixelAt(p, int(photo.x + photo.w / 2), int(photo.y + 5)), (Rgba8{255, 0, 0, 255}), 8));
    EXPECT_TRUE(Near(PixelAt(p, int(photo.x + photo.w / 2), int(photo.Bottom() - 5)), (Rgba8{0, 0, 255, 255}), 8));
    EXPECT_TRUE(Near(PixelAt(p, int(photo.x) - 2, int(photo.y + 5)), BACKGROUND));

    // The avatar: the picture's middle square inside a circle, the rectangle's corners left as they were.
    PixelRect avatar = Px(400, 620, 100, 100);
    EXPECT_TRUE(Near(PixelAt(p, int(avatar.x + avatar.w / 2), int(avatar.y + avatar.h / 2)), (Rgba8{0, 255, 0, 255}), 8));
    // Five pixels in at mid height is still inside the circle of radius 40. Had the whole picture
    // been squeezed into the square, its blue band would cover the first 26 pixels and show here.
    EXPECT_TRUE(Near(PixelAt(p, int(avatar.x + 5), int(avatar.y + avatar.h / 2)), (Rgba8{0, 255, 0, 255}), 12));
    // About 55 pixels from the centre, so outside the circle.
    EXPECT_TRUE(Near(PixelAt(p, int(avatar.x + 1), int(avatar.y + 1)), BACKGROUND));
    EXPECT_TRUE(Near(PixelAt(p, int(avatar.Right() - 2), int(avatar.Bottom() - 2)), BACKGROUND));

    // The list shows row 5 at its top, clipped to the view, and the rows out of view were never walked into.
    PixelRect view = Px(20, 520, 360, 440);
    // Labels end 210 units into a row, 168 pixels, and this column is 268 pixels in, so it shows
    // the plain row colour.
    EXPECT_TRUE(Near(PixelAt(p, int(view.x + view.w - 20), int(view.y + 10)), RowColor(5)));
    // 64 pixels down is still row 5, which ends at 72. The next two checks fall at 76, in the gap
    // that lasts to 80, and at 88, in row 6.
    EXPECT_TRUE(Near(PixelAt(p, int(view.x + view.w - 20), int(view.y + 80 * PPU)), RowColor(5)));
    EXPECT_TRUE(Near(PixelAt(p, int(view.x + view.w - 20), int(view.y + 95 * PPU)), BACKGROUND));  // spacing
    EXPECT_TRUE(Near(PixelAt(p, int(view.x + view.w - 20), int(view.y + 110 * PPU)), RowColor(6)));
    EXPECT_TRUE(Near(PixelAt(p, int(view.x + view.w - 20), int(view.y) - 2), BACKGROUND));  // row 4 clipped
    // Row 9 would run from 320 to 392 pixels below the view's top, but the view ends at 352: its
    // colour must show just inside that edge and not just past it.
    EXPECT_TRUE(Near(PixelAt(p, int(view.x + view.w - 20), int(view.Bottom()) + 1), BACKGROUND));  // row 9 cut at the view
    EXPECT_TRUE(Near(PixelAt(p, int(view.x + view.w - 20), int(view.Bottom()) - 2), RowColor(9)));
    // Rows 5 to 9 are in view, which leaves 25 of the 30 to be skipped.
    EXPECT_GE(renderer.Stats().subtreesCulled, 25u);
    EXPECT_GT(CountDiffering(p, int(view.x + 8), int(view.y + 8), int(view.x + 100), int(view.y + 40), RowColor(5)), 40);
}

TEST_F(SceneRenderFixture, AnUnchangedFrameRasterisesNoText) {
    Frame();
    const uint64_t first = renderer.Texts().Rasterisations();
    // A lower bound: the eight language lines, the centred text and at least four row labels.
    EXPECT_GE(first, LANGUAGE_LINES.size() + 1 + 4);
    Frame();
    Frame();
    EXPECT_EQ(renderer.Texts().Rasterisations(), first);

    languageTexts[3]->text = "¡Hola, España!";
    Frame();
    EXPECT_EQ(renderer.Texts().Rasterisations(), first + 1);

    // Scrolling one row on rasterises only the row that comes into view.
    content->Rect().anchoredPosition.y = 100;
    Frame();
    EXPECT_EQ(renderer.Texts().Rasterisations(), first + 2);
    // Rows 0 to 4 were in view at first and rows 1 to 5 after the scroll, so "Row 5" was the one
    // new label. Row 0 now returns with its label still cached.
    content->Rect().anchoredPosition.y = 0;
    Frame();
    EXPECT_EQ(renderer.Texts().Rasterisations(), first + 2);
}

TEST_F(SceneRenderFixture, InactiveElementsDrawNothingAndGroupsFade) {
    Picture before = Frame();
    hidden->SetActive(true);
    hidden->AddComponent<CanvasGroup>().alpha = 0.5f;
    Picture faded = Frame();
    // Half red over the background: (242 + 255) / 2 = 248.5, 243 / 2 = 121.5 and 247 / 2 = 123.5.
    EXPECT_TRUE(Near(PixelAt(faded, 5, 5), (Rgba8{249, 121, 123, 255}), 4)) << PixelAt(faded, 5, 5);
    hidden->SetActive(false);
    Picture after = Frame();
    // Compared byte for byte: the faded frame in between must leave no trace.
    EXPECT_EQ(after.rgba, before.rgba);
}

// A frame is drawn only when what it would draw differs from the last one drawn: every kind of visible change
// draws once, and what cannot be seen (a hidden element, a row scrolled out of the view) draws nothing.
TEST_F(SceneRenderFixture, OnlyAVisibleChangeDrawsAFrame) {
    scene.Layout();
    // Render returns true when it drew. The second call shows that the cases start from a settled
    // frame.
    ASSERT_TRUE(renderer.Render(scene));
    ASSERT_FALSE(renderer.Render(scene));

    Image& row0 = *content->Child(0).GetComponent<Image>();
    Image& photo = *scene.Root().FindChild("Photo")->GetComponent<Image>();
    Image& hiddenImage = *hidden->GetComponent<Image>();
    // Row 20 starts 2000 units down a view 440 high, so the 3 units scrolled below do not bring it
    // in.
    Text& farRowLabel = *content->Child(20).Find("Label")->GetComponent<Text>();
    struct Case {
        const char* what;
        std::function<void()> change;
        bool visible;
    };
    // The changes pile up, so the order matters: one case switches the hidden element on, a later
    // one switches it off, and only after that may its colour change draw nothing. Invalidate
    // alters no element and still has to cause a drawing.
    const std::vector<Case> cases = {
        {"a text", [&] { languageTexts[2]->text = "Größe"; }, true},
        {"a text's colour", [&] { languageTexts[2]->color = Color{1, 0, 0, 1}; }, true},
        {"a text's size", [&] { centred->fontSize = 31; }, true},
        {"a row's colour", [&] { row0.color = Color{0, 0, 0, 1}; }, true},
        {"an element's place", [&] { scene.Root().FindChild("Box")->Rect().anchoredPosition.x += 10; }, true},
        {"the list scrolled", [&] { content->Rect().anchoredPosition.y += 3; }, true},
        {"a row's height (layout)", [&] { content->Child(1).Rect().sizeDelta.y = 95; }, true},
        {"an element switched off", [&] { scene.Root().FindChild("Avatar")->SetActive(false); }, true},
        {"a picture loaded into the same texture",
         [&] { photo.sprite->texture->SetPixels(Picture::Filled(20, 20, 0x00FF00FF)); }, true},
        {"a group faded", [&] { hidden->SetActive(true); hidden->AddComponent<CanvasGroup>().alpha = 0.25f; }, true},
        {"the clear colour", [&] { renderer.clearColor = Rgba8{1, 2, 3, 255}; }, true},
        {"the target's pixels lost", [&] { renderer.Invalidate(); }, true},
        {"the hidden element again", [&] { hidden->SetActive(false); }, true},
        {"a hidden element's colour", [&] { hiddenImage.color = Color{0, 1, 0, 1}; }, false},
        {"a row out of the view", [&] { farRowLabel.text = "Row twenty"; }, false},
        {"nothing", [] {}, false},
    };
    for (const Case& c : cases) {
        c.change();
        scene.Layout();
        EXPECT_EQ(renderer.Render(scene), c.visible) << c.what;
        // The change must be used up by one drawing; this also leaves the next case a settled
        // frame to start from.
        EXPECT_FALSE(renderer.Render(scene)) << c.what << ", drawn again unchanged";
    }
}

// What a skipped frame leaves on the target is the last frame drawn, pixel for pixel.
TEST_F(SceneRenderFixture, ASkippedFrameLeavesTheLastDrawingInPlace) {
    Picture drawn = Frame();
    languageTexts[0]->text = "Nye følgere";
    Frame();
    // Differs from the frame just drawn, so the next one is really drawn again and must equal the
    // first. The frame after that has no change and is the skipped one.
    languageTexts[0]->text = LANGUAGE_LINES[0];
    Picture back = Frame();
    EXPECT_EQ(back.rgba, drawn.rgba);
    Picture skipped = Frame();
    EXPECT_EQ(skipped.rgba, drawn.rgba);
}

}  // namespace
}  // namespace host
