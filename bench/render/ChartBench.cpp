/*
 * Times a TimeChart being rebuilt and drawn into a 600 by 1067 target, for short and long series.
 * Synthetic series feed a fixture that owns the scene, chart and renderer and draws one frame
 * while it is constructed. The benchmarks build their fixtures before the loop, so data generation
 * and that first frame stay out of the timings. One benchmark alternates two sizes within each
 * iteration, the other splits a frame into building and rendering.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/chart/TimeChart.h"
#include "host/render/SceneRenderer.h"
#include "host/scene/Scene.h"
#include "support/Placement.h"

// A growth chart at a phone's size: ten years of daily runs against a month of them. Each iteration builds the
// chart again and draws it, as a change of range or data does; the goal is that what is drawn follows the
// pixels, not the rows (ratio <= 1.5).

namespace host {
namespace {

constexpr int64_t DAY = 86400;

std::vector<ChartSeries> Runs(int count) {
    ChartSeries followers{"Followers", ChartSeries::Kind::Line, 0, Color{0.16f, 0.62f, 0.56f, 1}, true, {}};
    ChartSeries followings{"Following", ChartSeries::Kind::Line, 0, Color{0.9f, 0.5f, 0.2f, 1}, false, {}};
    ChartSeries fresh{"New", ChartSeries::Kind::Bars, 1, Color{0.2f, 0.45f, 0.9f, 0.5f}, false, {}};
    double value = 10000;
    for (int i = 0; i < count; ++i) {
        // The step runs from -9 to 15 over seven points, a net gain of 21, so the line zigzags as
        // it climbs: 10000 becomes 10021 after seven points.
        value += (i % 7) * 4 - 9;
        const int64_t t = 1735689600 + i * DAY;
        followers.points.push_back(ChartPoint{t, value});
        followings.points.push_back(ChartPoint{t, 800.0 + (i % 13)});
        fresh.points.push_back(ChartPoint{t, static_cast<double>(i % 5)});
    }
    return {followers, followings, fresh};
}

struct Drawn {
    FontLibrary fonts;
    SurfaceTarget target{600, 1067};
    Scene scene{600, 1067};
    // Built from target and fonts, so it must stay declared after both: members are initialised in
    // declaration order and destroyed in reverse.
    SceneRenderer renderer{target, fonts};
    TimeChart* chart = nullptr;

    explicit Drawn(int runs) {
        renderer.Attach(scene);
        chart = &testing::PlaceTopLeft(scene.Root(), "Chart", 16, 120, 568, 420).AddComponent<TimeChart>();
        chart->SetSeries(Runs(runs));
        Frame();  // fonts and glyphs warm
    }
    // This body runs before any member is destroyed. The renderer goes before the scene, so the
    // scene keeps no measurer during that teardown.
    ~Drawn() { scene.SetTextMeasurer(nullptr); }
    void Frame() {
        chart->Rebuild();
        scene.Layout();
        renderer.Invalidate();
        renderer.Render(scene);
        scene.EndFrame();
    }
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_Chart3650RunsVersusThirty(benchmark::State& state) {
    Drawn small(30);
    Drawn large(3650);
    double smallSeconds = 0, largeSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        small.Frame();
        const auto t1 = std::chrono::steady_clock::now();
        large.Frame();
        const auto t2 = std::chrono::steady_clock::now();
        smallSeconds += Seconds(t1 - t0);
        largeSeconds += Seconds(t2 - t1);
        // The reported time covers both charts; the separate sums feed the counters.
        state.SetIterationTime(Seconds(t2 - t0));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms_30_runs"] = smallSeconds / n * 1e3;
    state.counters["ms_3650_runs"] = largeSeconds / n * 1e3;
    // Both sums cover the same iterations, so the count cancels out: 3 ms against 2 ms gives 1.5.
    state.counters["ratio"] = largeSeconds / smallSeconds;
}
BENCHMARK(BM_Chart3650RunsVersusThirty)->UseManualTime()->Unit(benchmark::kMillisecond);

// Repeats the steps of Drawn::Frame by hand so that a clock read fits between layout and
// rendering; a change to the steps there must be made here too.
void BM_ChartParts(benchmark::State& state) {
    Drawn d(static_cast<int>(state.range(0)));
    double build = 0, render = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        d.chart->Rebuild();
        d.scene.Layout();
        const auto t1 = std::chrono::steady_clock::now();
        d.renderer.Invalidate();
        d.renderer.Render(d.scene);
        d.scene.EndFrame();
        const auto t2 = std::chrono::steady_clock::now();
        build += Seconds(t1 - t0);
        render += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t2 - t0));
    }
    state.counters["build_ms"] = build / state.iterations() * 1e3;
    state.counters["render_ms"] = render / state.iterations() * 1e3;
}
BENCHMARK(BM_ChartParts)->Arg(30)->Arg(3650)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace host
