/*
 * Does the arithmetic behind a chart: it picks round ticks for the time and value axes and thins
 * out series before drawing. Times are seconds since 1970 in UTC, and small helpers convert them
 * to calendar dates and pixel columns. Time ticks come from a table of steps: one is chosen by
 * spacing, aligned to its first boundary, then repeated. The decimators group points by pixel
 * column and, like NearestPoint, need input sorted by time. Nothing here keeps state between
 * calls.
 */
#include "host/chart/ChartModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace host {

namespace {

using namespace std::chrono;

constexpr int64_t HOUR = 3600;
constexpr int64_t DAY = 24 * HOUR;

// approxSeconds only serves to choose a step by its spacing; month and year ticks are then placed
// by the calendar.
struct Step {
    TimeUnit unit;
    int count;
    int64_t approxSeconds;
};

// From the finest to the coarsest; months and years are counted in the calendar, not in seconds.
constexpr Step STEPS[] = {
    {TimeUnit::Minute, 1, 60},           {TimeUnit::Minute, 5, 300},        {TimeUnit::Minute, 10, 600},
    {TimeUnit::Minute, 15, 900},         {TimeUnit::Minute, 30, 1800},      {TimeUnit::Hour, 1, HOUR},           {TimeUnit::Hour, 3, 3 * HOUR},     {TimeUnit::Hour, 6, 6 * HOUR},
    {TimeUnit::Hour, 12, 12 * HOUR},     {TimeUnit::Day, 1, DAY},           {TimeUnit::Day, 2, 2 * DAY},
    {TimeUnit::Day, 7, 7 * DAY},         {TimeUnit::Day, 14, 14 * DAY},     {TimeUnit::Month, 1, 30 * DAY},
    {TimeUnit::Month, 2, 61 * DAY},      {TimeUnit::Month, 3, 91 * DAY},    {TimeUnit::Month, 6, 182 * DAY},
    {TimeUnit::Year, 1, 365 * DAY},      {TimeUnit::Year, 2, 730 * DAY},    {TimeUnit::Year, 5, 1826 * DAY},
    {TimeUnit::Year, 10, 3652 * DAY},    {TimeUnit::Year, 20, 7305 * DAY},  {TimeUnit::Year, 50, 18262 * DAY},
    {TimeUnit::Year, 100, 36525 * DAY},
};

// Rounds down for negative values too, where plain division rounds toward zero: one second before
// 1970 gives day -1, not day 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t SecondsOf(year_month_day date) { return sys_days(date).time_since_epoch().count() * DAY; }

year_month_day DateOf(int64_t time) { return year_month_day(sys_days(days(FloorDiv(time, DAY)))); }

// The first boundary of the step at or after `from`.
int64_t FirstTick(int64_t from, const Step& step) {
    switch (step.unit) {
        case TimeUnit::Minute:
        case TimeUnit::Hour:
        case TimeUnit::Day: {
            const int64_t unit = step.unit == TimeUnit::Minute ? 60 : step.unit == TimeUnit::Hour ? HOUR : DAY;
            const int64_t size = step.count * unit;
            // Weeks start on Monday: 1970-01-01 was a Thursday, so Mondays sit 4 days later modulo 7.
            const int64_t shift = step.unit == TimeUnit::Day && step.count % 7 == 0 ? 4 * DAY : 0;
            // Adding size - 1 before the division rounds up, while a time already on a boundary
            // stays put. With 3-hour steps, 10801 becomes 21600 and 10800 stays 10800.
            return FloorDiv(from - shift + size - 1, size) * size + shift;
        }
        case TimeUnit::Month: {
            const year_month_day d = DateOf(from);
            int months = static_cast<int>(int{d.year()}) * 12 + static_cast<int>(unsigned{d.month()}) - 1;
            // Months are counted from year 0, so quarters begin in January, April, July and
            // October. With a count of 3, February 2024 is 24289 and rounds up to 24291, April.
            months = static_cast<int>(FloorDiv(months + step.count - 1, step.count) * step.count);
            int64_t t = SecondsOf(year{months / 12} / month{static_cast<unsigned>(months % 12 + 1)} / 1);
            // Rounding whole months ignores the day: 15 January is already in a boundary month,
            // but its 1st lies before `from`, so the next boundary is taken.
            if (t < from) {
                months += step.count;
                t = SecondsOf(year{months / 12} / month{static_cast<unsigned>(months % 12 + 1)} / 1);
            }
            return t;
        }
        case TimeUnit::Year: {
            int y = int{DateOf(from).year()};
            y = static_cast<int>(FloorDiv(y + step.count - 1, step.count) * step.count);
            int64_t t = SecondsOf(year{y} / January / 1);
            if (t < from) t = SecondsOf(year{y + step.count} / January / 1);
            return t;
        }
    }
    return from;
}

int64_t NextTick(int64_t tick, const Step& step) {
    switch (step.unit) {
        case TimeUnit::Minute: return tick + step.count * 60;
        case TimeUnit::Hour: return tick + step.count * HOUR;
        case TimeUnit::Day: return tick + step.count * DAY;
        case TimeUnit::Month: {
            const year_month_day d = DateOf(tick);
            // Calendar addition keeps ticks on the 1st although months differ in length; adding
            // fixed seconds would drift.
            return SecondsOf(year_month_day(d.year() / d.month() / 1) + months(step.count));
        }
        case TimeUnit::Year: return SecondsOf(DateOf(tick).year() / January / 1 + years(step.count));
    }
    return tick + DAY;
}

// Which column of `width` a time falls in.
int ColumnOf(int64_t time, int64_t from, int64_t to, int width) {
    if (to <= from) return 0;
    const double at = static_cast<double>(time - from) / static_cast<double>(to - from) * width;
    // A time equal to `to` computes to `width`, one past the last column, so it is pulled back
    // inside.
    return std::clamp(static_cast<int>(std::floor(at)), 0, width - 1);
}

}  // namespace

std::vector<TimeTick> ChooseTimeTicks(int64_t from, int64_t to, float width, float minSpacing) {
    std::vector<TimeTick> ticks;
    if (to <= from || width <= 0) return ticks;
    const double secondsPerPixel = static_cast<double>(to - from) / width;
    // The least time between two ticks. One day over 600 pixels with a spacing of 80 gives 144 *
    // 80 = 11520 seconds; 3 hours is too short, so 6 hours is chosen.
    const double wanted = secondsPerPixel * std::max(1.0f, minSpacing);
    // The coarsest step stands when no entry is long enough.
    const Step* chosen = &STEPS[std::size(STEPS) - 1];
    for (const Step& step : STEPS) {
        if (static_cast<double>(step.approxSeconds) >= wanted) {
            chosen = &step;
            break;
        }
    }
    for (int64_t t = FirstTick(from, *chosen); t <= to; t = NextTick(t, *chosen)) {
        ticks.push_back(TimeTick{t, chosen->unit});
    }
    return ticks;
}

ValueTicks ChooseValueTicks(double low, double high, int maxTicks, bool wholeNumbers) {
    ValueTicks out;
    maxTicks = std::max(2, maxTicks);
    if (!std::isfinite(low) || !std::isfinite(high)) low = high = 0;
    if (high < low) std::swap(low, high);
    if (high == low) {
        // A flat series still gets an axis around its value.
        const double pad = std::max(1.0, std::abs(high) * 0.1);
        low -= pad;
        high += pad;
        // `high - pad` is the original value, so a flat series at 0.5 gets an axis from 0 to 1.5
        // instead of dipping below zero.
        if (low < 0 && high - pad >= 0) low = 0;
    }
    const double rough = (high - low) / (maxTicks - 1);
    double power = std::pow(10.0, std::floor(std::log10(rough)));
    if (wholeNumbers) power = std::max(1.0, power);
    double step = power;
    // Takes the finest round step whose widened range fits. For 3 to 47 with 5 ticks, rough is 11
    // and power 10: step 10 needs 6 ticks, step 20 needs 4, giving 0, 20, 40 and 60.
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (std::ceil(high / step) - std::floor(low / step) + 1 <= maxTicks) break;
    }
    out.step = step;
    out.low = std::floor(low / step) * step;
    out.high = std::ceil(high / step) * step;
    // Repeated addition gathers rounding error: the half step of slack keeps the top tick, and a
    // tiny remainder near zero becomes exactly 0.
    for (double v = out.low; v <= out.high + step * 0.5; v += step) out.values.push_back(std::abs(v) < step * 1e-9 ? 0 : v);
    return out;
}

std::vector<ChartPoint> DecimateLine(std::span<const ChartPoint> points, int64_t from, int64_t to, int width) {
    std::vector<ChartPoint> out;
    if (points.empty() || width <= 0) return out;
    // Two points a column at most draw the same pixels as all of them.
    if (points.size() <= static_cast<size_t>(width) * 2) return {points.begin(), points.end()};
    out.reserve(static_cast<size_t>(width) * 2 + 2);
    out.push_back(points.front());
    size_t i = 0;
    while (i < points.size()) {
        const int column = ColumnOf(points[i].time, from, to, width);
        size_t low = i, high = i;
        for (++i; i < points.size() && ColumnOf(points[i].time, from, to, width) == column; ++i) {
            if (points[i].value < points[low].value) low = i;
            if (points[i].value > points[high].value) high = i;
        }
        // The column's extremes in time order: the line passes through both.
        for (size_t p : {std::min(low, high), std::max(low, high)}) {
            // Requiring a later time skips the first point, already added, and the second copy
            // when one point is both lowest and highest. It also drops points sharing a time.
            if (points[p].time > out.back().time) out.push_back(points[p]);
        }
    }
    if (out.back().time < points.back().time) out.push_back(points.back());
    return out;
}

std::vector<ChartPoint> DecimateBars(std::span<const ChartPoint> points, int64_t from, int64_t to, int width) {
    std::vector<ChartPoint> out;
    if (points.empty() || width <= 0) return out;
    if (points.size() <= static_cast<size_t>(width)) return {points.begin(), points.end()};
    int column = -1;
    for (const ChartPoint& p : points) {
        const int c = ColumnOf(p.time, from, to, width);
        if (c != column || out.empty()) {
            out.push_back(p);
            column = c;
        } else {
            // Bars in one column are summed, so the total survives; the merged bar keeps the time
            // of its first point.
            out.back().value += p.value;
        }
    }
    return out;
}

std::vector<PlotPoint> SimplifyLine(const std::vector<PlotPoint>& points, float tolerance) {
    if (points.size() < 3) return points;
    std::vector<bool> keep(points.size(), false);
    keep.front() = keep.back() = true;
    // An explicit stack of spans: deep recursion on a long history would not fit the stack.
    std::vector<std::pair<size_t, size_t>> spans{{0, points.size() - 1}};
    const float limit = tolerance * tolerance;
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        if (last <= first + 1) continue;
        const PlotPoint a = points[first];
        const PlotPoint b = points[last];
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float length2 = dx * dx + dy * dy;
        float farthest = -1;
        size_t at = first;
        for (size_t i = first + 1; i < last; ++i) {
            const float px = points[i].x - a.x;
            const float py = points[i].y - a.y;
            // Squared distance to the segment (not the infinite line), so a spike back past an end counts.
            float d2;
            // Both ends coincide, so there is no direction to project on and the division below
            // would fail.
            if (length2 <= 1e-12f) {
                d2 = px * px + py * py;
            } else {
                // For a segment from (0,0) to (10,0), the point (14,0) gives t = 1.4, clamped to
                // 1, and a squared distance of 16.
                const float t = std::clamp((px * dx + py * dy) / length2, 0.0f, 1.0f);
                const float ex = px - t * dx;
                const float ey = py - t * dy;
                d2 = ex * ex + ey * ey;
            }
            if (d2 > farthest) {
                farthest = d2;
                at = i;
            }
        }
        // `at` lies strictly between the ends, so both halves are shorter and the loop finishes.
        // Otherwise the whole span collapses to its two ends.
        if (farthest > limit) {
            keep[at] = true;
            spans.emplace_back(first, at);
            spans.emplace_back(at, last);
        }
    }
    std::vector<PlotPoint> out;
    for (size_t i = 0; i < points.size(); ++i) {
        if (keep[i]) out.push_back(points[i]);
    }
    return out;
}

// Returns an index, or -1 for no points. Times outside the series give the nearer end, and a tie
// goes to the earlier point: between 10 and 20, 15 picks 10.
int NearestPoint(std::span<const ChartPoint> points, int64_t time) {
    if (points.empty()) return -1;
    auto it = std::lower_bound(points.begin(), points.end(), time,
                               [](const ChartPoint& p, int64_t t) { return p.time < t; });
    if (it == points.end()) return static_cast<int>(points.size()) - 1;
    if (it == points.begin()) return 0;
    auto before = std::prev(it);
    return static_cast<int>((time - before->time <= it->time - time ? before : it) - points.begin());
}

}  // namespace host
