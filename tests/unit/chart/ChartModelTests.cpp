#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/chart/ChartModel.h"

namespace host {
namespace {

using namespace std::chrono;

int64_t At(int y, unsigned m, unsigned d, int hour = 0) {
    return sys_days(year{y} / month{m} / day{d}).time_since_epoch().count() * 86400 + hour * 3600;
}

year_month_day DateOf(int64_t t) { return year_month_day(sys_days(days(t / 86400))); }

struct TickCase {
    const char* name;
    int64_t from;
    int64_t to;
    TimeUnit unit;
};

class TimeTicks : public ::testing::TestWithParam<TickCase> {};

// Whatever the span, the ticks lie inside it, on calendar boundaries of the unit, not closer than asked, and
// there are enough of them to read the axis.
TEST_P(TimeTicks, FitTheSpanOnCalendarBoundaries) {
    const TickCase& c = GetParam();
    const float width = 500;
    const float spacing = 80;
    const auto ticks = ChooseTimeTicks(c.from, c.to, width, spacing);
    ASSERT_GE(ticks.size(), 2u) << c.name;
    ASSERT_LE(ticks.size(), static_cast<size_t>(width / spacing) + 1) << c.name;
    const double pixelsPerSecond = width / static_cast<double>(c.to - c.from);
    for (size_t i = 0; i < ticks.size(); ++i) {
        const TimeTick& t = ticks[i];
        EXPECT_EQ(t.unit, c.unit) << c.name;
        EXPECT_GE(t.time, c.from);
        EXPECT_LE(t.time, c.to);
        const year_month_day date = DateOf(t.time);
        EXPECT_EQ(t.time % 60, 0) << c.name;
        if (c.unit != TimeUnit::Hour && c.unit != TimeUnit::Minute) {
            EXPECT_EQ(t.time % 86400, 0) << c.name;
        }
        if (c.unit == TimeUnit::Month || c.unit == TimeUnit::Year) {
            EXPECT_EQ(unsigned{date.day()}, 1u) << c.name;
        }
        if (c.unit == TimeUnit::Year) {
            EXPECT_EQ(unsigned{date.month()}, 1u) << c.name;
        }
        if (i > 0) {
            EXPECT_GE((t.time - ticks[i - 1].time) * pixelsPerSecond, spacing * 0.9) << c.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Spans, TimeTicks,
    ::testing::Values(TickCase{"a_few_minutes", At(2026, 3, 1, 5) + 120, At(2026, 3, 1, 5) + 420, TimeUnit::Minute},
                      TickCase{"a_day", At(2026, 3, 1, 5), At(2026, 3, 2, 5), TimeUnit::Hour},
                      TickCase{"a_month", At(2026, 1, 3), At(2026, 2, 2), TimeUnit::Day},
                      TickCase{"a_year", At(2025, 2, 10), At(2026, 2, 10), TimeUnit::Month},
                      TickCase{"ten_years", At(2016, 6, 1), At(2026, 6, 1), TimeUnit::Year},
                      TickCase{"across_a_leap_day", At(2024, 2, 20), At(2024, 3, 10), TimeUnit::Day}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimeTicks, WeeksStartOnMonday) {
    // Five months at 500 pixels wants weekly or fortnightly ticks.
    const auto ticks = ChooseTimeTicks(At(2026, 1, 1), At(2026, 2, 20), 500, 80);
    ASSERT_FALSE(ticks.empty());
    for (const TimeTick& t : ticks) {
        EXPECT_EQ(weekday(sys_days(days(t.time / 86400))), Monday);
    }
}

TEST(TimeTicks, AnEmptySpanHasNone) {
    EXPECT_TRUE(ChooseTimeTicks(100, 100, 500, 80).empty());
    EXPECT_TRUE(ChooseTimeTicks(200, 100, 500, 80).empty());
}

TEST(ValueTicksTest, RoundStepsCoverTheRange) {
    struct Case {
        double low, high;
        double step;
    };
    for (const Case& c : {Case{0, 9400, 2000}, Case{3, 7, 1}, Case{120, 120, 10}, Case{0, 0, 1},
                          Case{10230, 10410, 50}}) {
        const ValueTicks t = ChooseValueTicks(c.low, c.high, 6);
        EXPECT_DOUBLE_EQ(t.step, c.step) << c.low << ".." << c.high;
        EXPECT_LE(t.low, c.low);
        EXPECT_GE(t.high, c.high);
        EXPECT_LE(t.values.size(), 6u);
        EXPECT_DOUBLE_EQ(t.values.front(), t.low);
        EXPECT_DOUBLE_EQ(t.values.back(), t.high);
    }
}

std::vector<ChartPoint> DailyRuns(int count, int64_t start) {
    std::vector<ChartPoint> points;
    for (int i = 0; i < count; ++i) {
        // A wave with a spike, so the extremes matter.
        const double value = 1000 + (i % 37) * 3 - (i % 11) * 5 + (i == count / 2 ? 500 : 0);
        points.push_back(ChartPoint{start + i * 86400LL, value});
    }
    return points;
}

TEST(Decimation, ALineKeepsEveryColumnsExtremesAndEnds) {
    const auto points = DailyRuns(3650, At(2016, 1, 1));
    const int64_t from = points.front().time;
    const int64_t to = points.back().time;
    const int width = 300;
    const auto kept = DecimateLine(points, from, to, width);
    EXPECT_LE(kept.size(), static_cast<size_t>(width) * 2 + 2);
    EXPECT_EQ(kept.front().time, points.front().time);
    EXPECT_EQ(kept.back().time, points.back().time);
    for (size_t i = 1; i < kept.size(); ++i) EXPECT_LT(kept[i - 1].time, kept[i].time);
    // The spike survives.
    double highest = 0;
    for (const ChartPoint& p : kept) highest = std::max(highest, p.value);
    double truth = 0;
    for (const ChartPoint& p : points) truth = std::max(truth, p.value);
    EXPECT_DOUBLE_EQ(highest, truth);
}

TEST(Decimation, FewPointsStayAsTheyAre) {
    const auto points = DailyRuns(30, At(2026, 1, 1));
    EXPECT_EQ(DecimateLine(points, points.front().time, points.back().time, 300).size(), 30u);
    EXPECT_EQ(DecimateBars(points, points.front().time, points.back().time, 300).size(), 30u);
}

TEST(Decimation, BarsSharingAColumnAddUp) {
    const auto points = DailyRuns(3650, At(2016, 1, 1));
    const auto bars = DecimateBars(points, points.front().time, points.back().time, 100);
    EXPECT_LE(bars.size(), 100u);
    double sum = 0, truth = 0;
    for (const ChartPoint& p : bars) sum += p.value;
    for (const ChartPoint& p : points) truth += p.value;
    EXPECT_DOUBLE_EQ(sum, truth);
}

TEST(Simplify, KeepsTheShapeWithinTheTolerance) {
    std::vector<PlotPoint> line;
    for (int i = 0; i <= 1000; ++i) {
        // Smooth growth with a sub-pixel wobble and one real dip.
        const float x = static_cast<float>(i) * 0.5f;
        line.push_back(PlotPoint{x, x * 0.2f + ((i % 3) - 1) * 0.1f - (i == 600 ? 30.0f : 0.0f)});
    }
    const auto kept = SimplifyLine(line, 0.33f);
    EXPECT_LT(kept.size(), 20u);
    EXPECT_EQ(kept.front().x, line.front().x);
    EXPECT_EQ(kept.back().x, line.back().x);
    bool dip = false;
    for (const PlotPoint& p : kept) dip = dip || p.x == 300.0f;
    EXPECT_TRUE(dip);
    // Every original point lies within the tolerance of the kept line.
    size_t k = 0;
    for (const PlotPoint& p : line) {
        while (k + 1 < kept.size() && kept[k + 1].x < p.x) ++k;
        if (k + 1 >= kept.size()) break;
        const PlotPoint a = kept[k], b = kept[k + 1];
        const float t = (p.x - a.x) / (b.x - a.x);
        EXPECT_NEAR(p.y, a.y + t * (b.y - a.y), 0.34f) << p.x;
    }
}

TEST(Nearest, PicksTheClosestRun) {
    const std::vector<ChartPoint> points{{100, 1}, {200, 2}, {400, 3}};
    EXPECT_EQ(NearestPoint(points, 0), 0);
    EXPECT_EQ(NearestPoint(points, 149), 0);
    EXPECT_EQ(NearestPoint(points, 151), 1);
    EXPECT_EQ(NearestPoint(points, 350), 2);
    EXPECT_EQ(NearestPoint(points, 9999), 2);
    EXPECT_EQ(NearestPoint({}, 5), -1);
}

}  // namespace
}  // namespace host
