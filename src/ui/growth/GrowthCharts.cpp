/*
 * Turns the stored run counts into two time charts, one for followers and one for views.
 * ShowGrowth builds a series per figure, gives both charts the same look and text callbacks, and
 * then sets one shared time window. Runs must be ordered oldest first, because the window takes
 * its ends from the first and last run.
 */
#include "ui/growth/GrowthCharts.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "session/SessionShell.h"
#include "ui/AppTheme.h"
#include "ui/growth/GrowthText.h"

namespace orbilan {

namespace {

constexpr int64_t DAY = 86400;

int64_t SecondsOf(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

host::Color Mix(host::Color a, host::Color b, float t) {
    return host::Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

host::ChartLook LookOf(const AppTheme& theme) {
    host::ChartLook look;
    look.text = theme.text;
    look.mutedText = theme.textMuted;
    look.grid = theme.divider;
    look.marker = host::Color{theme.textMuted.r, theme.textMuted.g, theme.textMuted.b, 0.6f};
    look.fontSize = theme.bodySize * 0.75f;
    look.smallFontSize = theme.bodySize * 0.66f;
    return look;
}

// Each callback holds its own copy of the language, since the chart may call it after the
// string_view's source is gone. Values are rounded to whole numbers before grouping.
host::ChartText TextOf(std::string_view language) {
    const std::string lang(language);
    return host::ChartText{
        [lang](int64_t time, host::TimeUnit unit) { return ChartTickText(time, unit, lang); },
        [lang](double value) { return GroupedNumber(static_cast<int64_t>(std::llround(value)), lang); },
        [lang](int64_t time) { return ChartDateText(time, lang); }};
}

// value is a plain function pointer, so the lambdas passed in must not capture anything.
host::ChartSeries Series(std::string name, host::ChartSeries::Kind kind, int axis, host::Color color,
                         std::span<const RunCountsDD> runs, double (*value)(const RunCountsDD&)) {
    host::ChartSeries s;
    s.name = std::move(name);
    s.kind = kind;
    s.axis = axis;
    s.color = color;
    s.points.reserve(runs.size());
    for (const RunCountsDD& run : runs) s.points.push_back(host::ChartPoint{SecondsOf(run.at), value(run)});
    return s;
}

}  // namespace

// Names must match exactly, so "1Y" gives no range.
std::optional<GrowthRange> GrowthRangeFromName(std::string_view name) {
    if (name == "30d") return GrowthRange::Days30;
    if (name == "90d") return GrowthRange::Days90;
    if (name == "1y") return GrowthRange::Year;
    if (name == "all") return GrowthRange::All;
    return std::nullopt;
}

void ShowGrowth(host::TimeChart& followers, host::TimeChart& views, std::span<const RunCountsDD> runs,
                GrowthRange range, ILocalizer& text, std::string_view language, const AppTheme& theme) {
    using Kind = host::ChartSeries::Kind;
    const host::Color followingColour = Mix(theme.accent, theme.textMuted, 0.55f);
    // Bars stay pale: the lines are read over them.
    const host::Color newColour = Mix(theme.accent, theme.surface, 0.72f);
    const host::Color lostColour = Mix(theme.danger, theme.surface, 0.62f);

    std::vector<host::ChartSeries> top;
    top.push_back(Series(text.GetLocalizedValue("GROWTH_UI.FOLLOWERS"), Kind::Line, 0, theme.accent, runs,
                         [](const RunCountsDD& r) { return static_cast<double>(r.followers); }));
    // Must directly follow the followers series, as back() is whichever was added last.
    top.back().filled = true;
    top.push_back(Series(text.GetLocalizedValue("GROWTH_UI.FOLLOWINGS"), Kind::Line, 0, followingColour, runs,
                         [](const RunCountsDD& r) { return static_cast<double>(r.followings); }));
    // Bars use axis 1, so a handful of new followers is not scaled against the totals on axis 0.
    top.push_back(Series(text.GetLocalizedValue("GROWTH_UI.NEW"), Kind::Bars, 1, newColour, runs,
                         [](const RunCountsDD& r) { return static_cast<double>(r.newFollowers); }));
    // Lost followers hang below zero, so one axis shows both.
    top.push_back(Series(text.GetLocalizedValue("GROWTH_UI.LOST"), Kind::Bars, 1, lostColour, runs,
                         [](const RunCountsDD& r) { return -static_cast<double>(r.lostFollowers); }));

    std::vector<host::ChartSeries> bottom;
    bottom.push_back(Series(text.GetLocalizedValue("GROWTH_UI.PROFILE_VIEWERS"), Kind::Line, 0, theme.accent, runs,
                            [](const RunCountsDD& r) { return static_cast<double>(r.profileViewers); }));
    bottom.push_back(Series(text.GetLocalizedValue("GROWTH_UI.STORY_VIEWS"), Kind::Line, 0,
                            Mix(theme.danger, theme.accent, 0.35f), runs,
                            [](const RunCountsDD& r) { return static_cast<double>(r.storyViews); }));

    for (host::TimeChart* chart : {&followers, &views}) {
        chart->SetLook(LookOf(theme));
        chart->SetText(TextOf(language));
    }
    followers.SetSeries(std::move(top));
    views.SetSeries(std::move(bottom));
    // The empty test also protects front() and back() below, which are undefined on an empty span.
    if (range == GrowthRange::All || runs.empty()) {
        followers.ClearRange();
        views.ClearRange();
        return;
    }
    // A range longer than the history shows the history: two runs of one afternoon fill the width.
    const int64_t first = SecondsOf(runs.front().at);
    const int64_t last = SecondsOf(runs.back().at);
    const int64_t days = range == GrowthRange::Days30 ? 30 : range == GrowthRange::Days90 ? 90 : 365;
    // The window counts back from the last run, not from the current time. For runs on days 0 to
    // 200, 90 days starts at max(0, 110) = 110; for days 0 to 10, 30 days gives max(0, -20) = 0.
    const int64_t from = std::max(first, last - days * DAY);
    followers.SetRange(from, last);
    views.SetRange(from, last);
}

}  // namespace orbilan
