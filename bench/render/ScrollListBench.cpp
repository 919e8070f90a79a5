#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "host/platform/Texture2D.h"
#include "host/render/RoundedCorners.h"
#include "host/render/SceneRenderer.h"
#include "host/scene/Image.h"
#include "host/scene/LayoutGroup.h"
#include "host/scene/Scene.h"
#include "host/scene/ScrollRect.h"
#include "host/scene/Text.h"
#include "support/Placement.h"

namespace host {
namespace {

using testing::PlaceTopLeft;

// A 600 x 1067 canvas drawn offscreen at one pixel per unit: a full-screen scroll view whose rows each hold a
// card, a circular avatar and two texts, as the account lists do.
constexpr int WIDTH = 600;
constexpr int HEIGHT = 1067;
// With the spacing, rows repeat every 46 + 8 = 54 units, so a canvas 1067 high spans just under 20
// of them.
constexpr float ROW_HEIGHT = 46.0f;
constexpr float SPACING = 8.0f;

struct ListScreen {
    FontLibrary fonts;
    SurfaceTarget target{WIDTH, HEIGHT};
    Scene scene{WIDTH, HEIGHT};
    SceneRenderer renderer{target, fonts};
    Element* content = nullptr;

    explicit ListScreen(int rows) {
        renderer.Attach(scene);
        Element& view = scene.Root().AddChild("List");
        view.Rect().Stretch();
        view.AddComponent<Image>().color = Color{0.95f, 0.95f, 0.97f, 1};
        view.AddComponent<ScrollRect>();
        Element& c = view.AddChild("Content");
        c.Rect().anchorMin = {0, 1};
        c.Rect().anchorMax = {1, 1};
        c.Rect().pivot = {0.5f, 1};
        auto& column = c.AddComponent<VerticalLayoutGroup>();
        column.spacing = SPACING;
        column.padding = Padding{16, 16, 8, 8};
        view.GetComponent<ScrollRect>()->content = &c;
        content = &c;
        for (int i = 0; i < rows; ++i) {
            Element& row = c.AddChild("Row");
            row.Rect().sizeDelta = {0, ROW_HEIGHT};
            row.AddComponent<Image>().color = Color::White();
            row.AddComponent<RoundedCorners>().radius = 12;
            // One picture per row, as each account has its own.
            auto texture = std::make_shared<Texture2D>();
            texture->SetPixels(Picture::Filled(150, 150, 0x3060C0FF + static_cast<uint32_t>(i % 200) * 0x10000u));
            Image& avatar = PlaceTopLeft(row, "Avatar", 8, 4, 38, 38).AddComponent<Image>();
            avatar.sprite = Sprite::OverWholeTexture(texture);
            avatar.circleMask = true;
            Text& name = PlaceTopLeft(row, "Name", 56, 3, 480, 22).AddComponent<Text>();
            name.text = "Kullanıcı adı " + std::to_string(i);
            name.fontSize = 17;
            name.fontStyle = FontStyle::Bold;
            name.color = Color{0.1f, 0.1f, 0.15f, 1};
            Text& full = PlaceTopLeft(row, "FullName", 56, 25, 480, 19).AddComponent<Text>();
            full.text = "Søren Ağaoğlu " + std::to_string(i);
            full.fontSize = 14;
            full.color = Color{0.4f, 0.4f, 0.45f, 1};
        }
    }

    // Layout runs first so that drawing sees the rectangles of this frame and not of the previous
    // one.
    void Frame() {
        scene.Layout();
        renderer.Render(scene);
    }
};

enum class Part { LayoutAndDrawing, DrawingOnly, UnchangedFrame, LayoutOnly, LayoutAfterResize, UpdateOnly };

// The steady-state frame with every visible text and picture already cached; the layout-and-drawing frames
// scroll. Drawing alone shows the
// renderer's share, layout alone the scene's; a row resized every frame shows what a real re-layout costs.
// The behaviours' update walks the same tree, so it is measured alongside. The drawing parts force every
// frame to be drawn; an unchanged frame shows what a frame costs when nothing moved and nothing is drawn.
void RunFrames(benchmark::State& state, int rows, Part part) {
    ListScreen screen(rows);
    // Somewhere in the middle of a long list, so rows above and below are out of view.
    const float scrolled = rows > 20 ? 1000.0f * (ROW_HEIGHT + SPACING) : 0.0f;
    screen.content->Rect().anchoredPosition.y = scrolled;
    screen.Frame();
    screen.Frame();
    const uint64_t rasterised = screen.renderer.Texts().Rasterisations();
    Vector2& resized = screen.content->Child(0).Rect().sizeDelta;
    float& position = screen.content->Rect().anchoredPosition.y;
    int step = 0;
    for (auto _ : state) {
        switch (part) {
            case Part::LayoutAndDrawing:
                // A finger's scroll: 3 units a frame, down a row's length and back, so rows move in and out
                // at the edges; the short list moves the same way within its view.
                step = (step + 1) % 36;
                position = scrolled + 3.0f * static_cast<float>(step < 18 ? step : 36 - step);
                screen.renderer.Invalidate();
                screen.Frame();
                break;
            case Part::DrawingOnly:
                screen.renderer.Invalidate();
                screen.renderer.Render(screen.scene);
                break;
            case Part::UnchangedFrame: screen.Frame(); break;
            case Part::LayoutOnly: screen.scene.Layout(); break;
            case Part::LayoutAfterResize:
                resized.y = resized.y == ROW_HEIGHT ? ROW_HEIGHT + 1.0f : ROW_HEIGHT;
                screen.scene.Layout();
                break;
            case Part::UpdateOnly: screen.scene.Update(1.0 / 60.0); break;
        }
        benchmark::ClobberMemory();
    }
    state.counters["rows"] = rows;
    state.counters["drawn"] = static_cast<double>(screen.renderer.GetPainter().GetStats().drawn);
    state.counters["rasterised_in_loop"] = static_cast<double>(screen.renderer.Texts().Rasterisations() - rasterised);
}

void BM_ScrollList2000Rows(benchmark::State& state) { RunFrames(state, 2000, Part::LayoutAndDrawing); }
void BM_ScrollListVisibleRowsOnly(benchmark::State& state) { RunFrames(state, 20, Part::LayoutAndDrawing); }
void BM_DrawList2000Rows(benchmark::State& state) { RunFrames(state, 2000, Part::DrawingOnly); }
void BM_DrawListVisibleRowsOnly(benchmark::State& state) { RunFrames(state, 20, Part::DrawingOnly); }
void BM_UnchangedFrameVisibleRowsOnly(benchmark::State& state) { RunFrames(state, 20, Part::UnchangedFrame); }
void BM_LayoutList2000Rows(benchmark::State& state) { RunFrames(state, 2000, Part::LayoutOnly); }
void BM_LayoutList2000RowsFirstRowResized(benchmark::State& state) {
    RunFrames(state, 2000, Part::LayoutAfterResize);
}

BENCHMARK(BM_ScrollList2000Rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollListVisibleRowsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawList2000Rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawListVisibleRowsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnchangedFrameVisibleRowsOnly)->Unit(benchmark::kMicrosecond);
void BM_UpdateList2000Rows(benchmark::State& state) { RunFrames(state, 2000, Part::UpdateOnly); }

BENCHMARK(BM_LayoutList2000Rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutList2000RowsFirstRowResized)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateList2000Rows)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace host
