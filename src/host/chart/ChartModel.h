#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace host {

// What one tick of a time axis names: the calendar unit its label shows.
enum class TimeUnit : uint8_t { Minute, Hour, Day, Month, Year };

struct TimeTick {
    int64_t time = 0;  // seconds since 1970, UTC
    TimeUnit unit = TimeUnit::Day;
};

// Ticks on calendar boundaries (whole minutes, hours, days, first of a month, first of a year) over [from, to], as many as
// fit with at least `minSpacing` pixels between two over `width` pixels. The step grows from a minute to decades,
// so a chart of one hour and one of ten years both get a handful of readable ticks.
std::vector<TimeTick> ChooseTimeTicks(int64_t from, int64_t to, float width, float minSpacing);

// A value axis on round steps (1, 2 or 5 times a power of ten) that covers [low, high] with at most `maxTicks`;
// counts want `wholeNumbers`, so that no tick reads 0.2 followers.
struct ValueTicks {
    double low = 0;
    double high = 1;
    double step = 1;
    std::vector<double> values;
};
ValueTicks ChooseValueTicks(double low, double high, int maxTicks, bool wholeNumbers = true);

// One run's value of a series, at its time.
struct ChartPoint {
    int64_t time = 0;
    double value = 0;
};

// The points of a line that still draw the same line at `width` pixels over [from, to]: the first and last
// point, and per pixel column its lowest and highest, in time order. Costs one pass; what is drawn then no longer
// grows with the rows.
std::vector<ChartPoint> DecimateLine(std::span<const ChartPoint> points, int64_t from, int64_t to, int width);

// Bars per pixel column: runs that share a column add up, so a year of daily bars keeps its totals.
std::vector<ChartPoint> DecimateBars(std::span<const ChartPoint> points, int64_t from, int64_t to, int width);

// A point of a line on screen, in pixels.
struct PlotPoint {
    float x = 0;
    float y = 0;
};

// Leaves out the points that lie within `tolerance` pixels of the line through their neighbours (Ramer-Douglas-
// Peucker): a long, smooth history draws with a handful of segments, and what shows stays within a fraction of
// a pixel. The ends are always kept.
std::vector<PlotPoint> SimplifyLine(const std::vector<PlotPoint>& points, float tolerance);

// The index of the point whose time is nearest `time` (points sorted by time); -1 when there are none.
int NearestPoint(std::span<const ChartPoint> points, int64_t time);

}  // namespace host
