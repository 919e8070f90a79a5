/*
 * Draws a time chart of two computed series onto a surface and checks what a reader would see:
 * labels, line colour, callout and range. ChartOnScreen builds the scene, renderer and chart, and
 * its Frame method takes them through layout, rebuild and drawing to a picture. The tests then
 * find the chart's parts by their path below the frame element and compare them with series
 * computed afresh, which works because the same run count gives the same values.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PixelProbe.h"
#include "host/chart/TimeChart.h"
#include "host/render/SceneRenderer.h"
#include "host/scene/Scene.h"
#include "host/scene/Text.h"
#include "support/Placement.h"

namespace host {
namespace {

using testing::PixelAt;
using testing::PlaceTopLeft;

// Surface and scene share this size, so world coordinates serve as pixel coordinates once y is
// turned over.
constexpr int WIDTH = 600;
constexpr int HEIGHT = 600;
constexpr int64_t DAY = 86400;
constexpr int64_t START = 1735689600;  // 2025-01-01
const Color FOLLOWERS{0.16f, 0.62f, 0.56f, 1};
const Color NEW{0.2f, 0.45f, 0.9f, 1};

// Puts a comma wherever the digits left are a multiple of three: 10000 becomes 10,000. The test
// for '-' keeps -123 from becoming -,123. The chart formats with it and the tests build their
// expected texts with it.
std::string Thousands(double v) {
    std::string digits = std::to_string(static_cast<long long>(std::llround(v)));
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-') out += ',';
        out += digits[i];
    }
    return out;
}

// One point a day in both series. The follower steps run -9, -5, -1, 3, 7, 11, 15 and repeat, so
// the line dips and recovers, gaining 21 every seven runs; the first value is 9991. The bars cycle
// through 0 to 4, so some have no height.
std::vector<ChartSeries> Runs(int count) {
    ChartSeries followers{"Followers", ChartSeries::Kind::Line, 0, FOLLOWERS, true, {}};
    ChartSeries fresh{"New", ChartSeries::Kind::Bars, 1, NEW, false, {}};
    double value = 10000;
    for (int i = 0; i < count; ++i) {
        value += (i % 7) * 4 - 9;
        followers.points.push_back(ChartPoint{START + i * DAY, value});
        fresh.points.push_back(ChartPoint{START + i * DAY, static_cast<double>(i % 5)});
    }
    return {followers, fresh};
}

// Members are initialised in the order declared, so fonts and target must stay above the renderer
// that is built from them. The two pointers refer to parts of the scene and own nothing.
struct ChartOnScreen {
    FontLibrary fonts;
    SurfaceTarget target{WIDTH, HEIGHT};
    Scene scene{WIDTH, HEIGHT};
    SceneRenderer renderer{target, fonts};
    TimeChart* chart = nullptr;
    Element* frame = nullptr;

    explicit ChartOnScreen(std::vector<ChartSeries> series) {
        renderer.Attach(scene);
        frame = &PlaceTopLeft(scene.Root(), "Chart", 20, 100, 560, 360);
        chart = &frame->AddComponent<TimeChart>();
        // The first letter tells the tests which kind of label they got. START is day 20089,
        // written as Y2025 for a year tick and as D89 for other units.
        chart->SetText(ChartText{[](int64_t t, TimeUnit unit) {
                                     const int64_t days = t / DAY;
                                     return unit == TimeUnit::Year ? "Y" + std::to_string(1970 + days / 365)
                                                                   : "D" + std::to_string(days % 1000);
                                 },
                                 Thousands, [](int64_t t) { return "day " + std::to_string(t / DAY); }});
        chart->SetSeries(std::move(series));
    }
    // The first layout gives the chart its size, Rebuild makes its parts from that, and the second
    // layout places them before they are drawn.
    Picture Frame() {
        scene.Layout();
        chart->Rebuild();
        scene.Layout();
        renderer.Render(scene);
        scene.EndFrame();
        return *target.ReadPixels();
    }
    std::vector<const Text*> Texts() const {
        std::vector<Text*> all;
        frame->GetComponentsInChildren(all, false);
        std::vector<const Text*> shown;
        for (const Text* t : all) {
            // An element marked as destroyed or switched off can still hang in the tree, but no
            // reader sees it.
            if (!t->GetElement().IsDestroyed() && t->GetElement().ActiveInHierarchy()) shown.push_back(t);
        }
        return shown;
    }
};

class ChartOfRuns : public ::testing::TestWithParam<int> {};

// What a reader sees: the latest value written at the line's end, every label inside the chart's frame, no text
// over another, and the line itself drawn.
TEST_P(ChartOfRuns, ShowsItsLabelsInsideTheFrameWithoutOverlap) {
    const int runs = GetParam();
    ChartOnScreen screen(Runs(runs));
    const Picture picture = screen.Frame();

    const Element* last = screen.frame->Find("Content/LastValue");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetComponent<Text>()->text, Thousands(Runs(runs)[0].points.back().value));

    const Rect outer = screen.frame->WorldRect();
    const auto texts = screen.Texts();
    ASSERT_GE(texts.size(), 4u);
    std::vector<Rect> inked;
    for (const Text* t : texts) {
        const Rect r = t->GetElement().WorldRect();
        const Vector2 wants = t->PreferredSize();
        // The ink: the text's own width where it sits in its box.
        float x = r.x;
        // A 50-wide text in an 80-wide box at x = 100 starts at 130 when right-aligned, at 115
        // when centred and at 100 otherwise. Checking the whole box instead would report overlaps
        // between empty margins.
        if (t->alignment == TextAnchor::MiddleRight) x = r.Right() - wants.x;
        if (t->alignment == TextAnchor::MiddleCenter) x = r.x + (r.width - wants.x) / 2;
        const Rect ink{x, r.y + (r.height - wants.y) / 2, wants.x, wants.y};
        EXPECT_GE(ink.Left(), outer.Left() - 0.5f) << t->text;
        EXPECT_LE(ink.Right(), outer.Right() + 0.5f) << t->text;
        EXPECT_GE(ink.Bottom(), outer.Bottom() - 0.5f) << t->text;
        EXPECT_LE(ink.Top(), outer.Top() + 0.5f) << t->text;
        // Both lists grow in step, so inked[j] belongs to texts[j] and the message can name the
        // other text.
        for (size_t j = 0; j < inked.size(); ++j) {
            EXPECT_FALSE(inked[j].Overlaps(ink)) << t->text << " overlaps " << texts[j]->text;
        }
        inked.push_back(ink);
    }
    // The time axis has ticks, and the value axes have their labels.
    EXPECT_NE(screen.frame->Find("Content/TimeAxis/0"), nullptr);
    EXPECT_NE(screen.frame->Find("Content/LeftAxis/0"), nullptr);
    EXPECT_NE(screen.frame->Find("Content/RightAxis/0"), nullptr);

    // Somewhere inside the plot the line's colour shows.
    const Element* plot = screen.frame->Find("Content/Plot");
    // World y runs upwards and picture rows run downwards, hence the turn by the screen's height.
    const Rect p = plot->WorldRect().ToTopDown(static_cast<float>(HEIGHT));
    int lineish = 0;
    for (int y = static_cast<int>(p.y); y < static_cast<int>(p.y + p.height); y += 1) {
        // Every third column is enough for a line that crosses the plot, while rows are not
        // skipped because the line is thin.
        for (int x = static_cast<int>(p.x); x < static_cast<int>(p.x + p.width); x += 3) {
            const Rgba8 c = PixelAt(picture, x, y);
            // FOLLOWERS in bytes: 0.16, 0.62 and 0.56 times 255 round to 41, 158 and 143. The
            // tolerance lets slightly blended pixels count.
            if (std::abs(c.r - 41) < 12 && std::abs(c.g - 158) < 12 && std::abs(c.b - 143) < 12) ++lineish;
        }
    }
    EXPECT_GT(lineish, 20);
    // Pictures are saved only when the variable names a folder; nothing is checked about them.
    if (const char* dir = std::getenv("ORBILAN_CHART_SHOTS")) {
        screen.target.SavePng(std::string(dir) + "/chart-" + std::to_string(runs) + ".png");
    }
}

// From a single run, which has no second point to draw a line to, up to ten years of daily runs.
// Test names may hold only letters, digits and underscores, hence the suffix 30_runs.
INSTANTIATE_TEST_SUITE_P(Fixtures, ChartOfRuns, ::testing::Values(1, 2, 30, 365, 3650),
                         [](const auto& info) { return std::to_string(info.param) + "_runs"; });

TEST(ChartTouch, ShowsTheValuesOfTheNearestRun) {
    ChartOnScreen screen(Runs(30));
    screen.Frame();
    // Eight hours past run 10 and sixteen before run 11, so run 10 is the nearest.
    screen.chart->SelectNearest(START + 10 * DAY + DAY / 3);
    EXPECT_EQ(screen.chart->Selected(), 10);
    const Element* box = screen.frame->Find("Content/Callout/Box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Find("0")->GetComponent<Text>()->text, "day " + std::to_string(START / DAY + 10));
    const auto runs = Runs(30);
    EXPECT_EQ(box->Find("1")->GetComponent<Text>()->text, "Followers: " + Thousands(runs[0].points[10].value));
    EXPECT_EQ(box->Find("2")->GetComponent<Text>()->text, "New: " + Thousands(runs[1].points[10].value));
    screen.chart->ClearSelection();
    // The box leaves the tree only when the frame ends, so the lookup below has to come after
    // this.
    screen.scene.EndFrame();
    EXPECT_EQ(screen.frame->Find("Content/Callout/Box"), nullptr);
}

TEST(ChartRange, ShowsOnlyTheRunsInside) {
    ChartOnScreen screen(Runs(365));
    // Runs 335 to 364 are the last thirty of the 365.
    screen.chart->SetRange(START + 335 * DAY, START + 364 * DAY);
    screen.Frame();
    EXPECT_EQ(screen.chart->From(), START + 335 * DAY);
    // Ticks of a month are days, not months.
    const Element* first = screen.frame->Find("Content/TimeAxis/0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetComponent<Text>()->text.front(), 'D');
}

}  // namespace
}  // namespace host
