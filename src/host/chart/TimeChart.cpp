/*
 * Turns time series into a tree of labels and shapes, and a touch or drag into a callout for one
 * run. The setters store their input and mark the chart dirty; Update notices that, or a changed
 * size, and Rebuild replaces the whole Content subtree through Build. Build settles the shown
 * span, then the value axes, then the plot rectangle, and draws through TimeX and ValueY, which
 * read those results. Selecting a run redraws just the callout layer, from the span and plot
 * rectangle the last Build left behind.
 */
#include "host/chart/TimeChart.h"

#include <algorithm>
#include <cmath>

#include "host/scene/Element.h"
#include "host/scene/Image.h"
#include "host/scene/Scene.h"
#include "host/scene/Shapes.h"

namespace host {

namespace {

constexpr int64_t DAY = 86400;
// Room around the plot, in canvas units.
constexpr float GAP = 8.0f;
constexpr int MAX_VALUE_TICKS = 6;
// Divides the column count for bars: 800 pixel columns leave at most 200 bar columns.
constexpr int MIN_BAR_PIXELS = 4;

// Anchors and pivot all sit at the parent's bottom left, so a rect is read in the parent's units
// with y growing upwards.
void Place(Element& e, const Rect& r) {
    RectTransform& t = e.Rect();
    t.anchorMin = Vector2{0, 0};
    t.anchorMax = Vector2{0, 0};
    t.pivot = Vector2{0, 0};
    t.anchoredPosition = Vector2{r.x, r.y};
    t.sizeDelta = Vector2{r.width, r.height};
}

// The points with from <= time <= to, found by binary search, so they must be sorted by time. The
// result is a view into the vector and must not outlive it or a change to it.
std::span<const ChartPoint> InSpan(const std::vector<ChartPoint>& points, int64_t from, int64_t to) {
    const auto less = [](const ChartPoint& p, int64_t t) { return p.time < t; };
    auto first = std::lower_bound(points.begin(), points.end(), from, less);
    auto last = std::upper_bound(points.begin(), points.end(), to,
                                 [](int64_t t, const ChartPoint& p) { return t < p.time; });
    // Also catches an empty vector, where dereferencing first would be undefined.
    if (first >= last) return {};
    return {&*first, static_cast<size_t>(last - first)};
}

// Without a formatter the value is rounded to a whole number, so 2.6 reads "3".
std::string Or(const std::function<std::string(double)>& f, double v) {
    if (f) return f(v);
    return std::to_string(static_cast<long long>(std::llround(v)));
}

}  // namespace

// Takes effect at the next Update; the selection stays, since the points it refers to are
// unchanged.
void TimeChart::SetLook(const ChartLook& look) {
    look_ = look;
    dirty_ = true;
}

void TimeChart::SetText(ChartText text) {
    // These functions run again on later builds and callouts, so whatever they capture has to live
    // as long as they are set here.
    text_ = std::move(text);
    dirty_ = true;
}

void TimeChart::SetSeries(std::vector<ChartSeries> series) {
    series_ = std::move(series);
    // The selection is an index into the old points and would name another run in the new ones.
    selected_ = -1;
    dirty_ = true;
}

void TimeChart::SetRange(int64_t from, int64_t to) {
    hasRange_ = true;
    // The ends may come in either order; the rest of the chart counts on from <= to.
    rangeFrom_ = std::min(from, to);
    rangeTo_ = std::max(from, to);
    selected_ = -1;
    dirty_ = true;
}

void TimeChart::ClearRange() {
    hasRange_ = false;
    selected_ = -1;
    dirty_ = true;
}

void TimeChart::Update(double /*deltaSeconds*/) {
    const Rect r = GetElement().WorldRect();
    // Only the size is compared: the pieces are placed relative to the element, so moving it needs
    // no new build.
    if (dirty_ || r.width != builtSize_.x || r.height != builtSize_.y) Rebuild();
}

void TimeChart::Rebuild() {
    Element& root = GetElement();
    const Rect r = root.WorldRect();
    builtSize_ = Vector2{r.width, r.height};
    dirty_ = false;
    if (Element* old = root.FindChild("Content")) {
        // Destruction may be deferred, so the old tree gives up its name first; otherwise the next
        // FindChild could still find it instead of the new one.
        old->SetName("Content (old)");
        old->Destroy();
    }
    // It pointed into the tree just destroyed; Build sets it again.
    calloutLayer_ = nullptr;
    Element& content = root.AddChild("Content");
    Place(content, Rect{0, 0, r.width, r.height});
    Build(content, r);
}

Text& TimeChart::AddLabel(Element& parent, const std::string& name, const std::string& text, float fontSize,
                          const Color& color, TextAnchor anchor, Rect rect) {
    Element& e = parent.AddChild(name);
    Place(e, rect);
    Text& t = e.AddComponent<Text>();
    t.text = text;
    t.fontSize = fontSize;
    t.color = color;
    t.alignment = anchor;
    t.wrap = false;
    return t;
}

// Uses the scene's measurer, so widths match its fonts; an element outside a scene still gets a
// layout from the fallback.
float TimeChart::TextWidth(const std::string& text, float fontSize) const {
    static const FallbackTextMeasurer fallback;
    const Scene* scene = GetScene();
    const ITextMeasurer& measurer = scene ? scene->TextMeasurer() : static_cast<const ITextMeasurer&>(fallback);
    return measurer.Measure(text, fontSize, FontStyle::Normal, 0.0f).width;
}

// A fraction of the plot's width: with a span of 0 to 86400, time 21600 gives 0.25. Times outside
// the span fall below 0 or above 1. The minimum of one second avoids a division by zero.
float TimeChart::TimeX(int64_t time) const {
    const double span = static_cast<double>(std::max<int64_t>(1, to_ - from_));
    return static_cast<float>(static_cast<double>(time - from_) / span);
}

// A fraction of the plot's height, measured between the axis's tick bounds rather than the data's:
// on ticks from 0 to 50, a value of 20 gives 0.4.
float TimeChart::ValueY(const Axis& axis, double value) const {
    const double span = std::max(1e-9, axis.ticks.high - axis.ticks.low);
    return static_cast<float>((value - axis.ticks.low) / span);
}

// The order matters: TimeX needs from_ and to_, ValueY needs the axes, and the margins need the
// axes' labels before plot_ can be set.
void TimeChart::Build(Element& root, const Rect& size) {
    // The span shown: the range asked for, or the data's; a single run gets a day on each side.
    int64_t dataFrom = INT64_MAX, dataTo = INT64_MIN;
    // Looking at the first and last point is enough because points are in time order.
    for (const ChartSeries& s : series_) {
        if (s.points.empty()) continue;
        dataFrom = std::min(dataFrom, s.points.front().time);
        dataTo = std::max(dataTo, s.points.back().time);
    }
    // With no points at all the two start values are still crossed; both become 0, and the
    // widening below then shows a day on either side of it.
    if (dataFrom > dataTo) dataFrom = dataTo = 0;
    from_ = hasRange_ ? rangeFrom_ : dataFrom;
    to_ = hasRange_ ? rangeTo_ : dataTo;
    // Also covers a range set with two equal ends.
    if (to_ <= from_) {
        from_ -= DAY;
        to_ += DAY;
    }

    // What each series shows at this width: runs that share a column merge, so the axes cover what is drawn
    // (bars of a column add up).
    const float plotGuess = std::max(1.0f, size.width - GAP * 10);
    // A column per pixel of the screen.
    const Scene* scene = GetScene();
    // Outside a scene, two pixels per unit are assumed.
    const float pixelsPerUnit = scene ? 1.0f / scene->CanvasScale() : 2.0f;
    // The real plot width depends on the value labels, which depend on the values merged here, so
    // the count starts from a guess of 80 units for the margins. A width of 480 at two pixels per
    // unit gives (480 - 80) * 2 = 800 columns.
    const int columns = std::max(1, static_cast<int>(std::ceil(plotGuess * pixelsPerUnit)));
    // Gets one entry per series, empty ones included, so that shown[i] belongs to series_[i].
    std::vector<std::vector<ChartPoint>> shown;
    shown.reserve(series_.size());
    for (const ChartSeries& s : series_) {
        const auto inside = InSpan(s.points, from_, to_);
        // Bars narrower than a few pixels read as noise: runs that close together share one.
        shown.push_back(s.kind == ChartSeries::Kind::Bars
                            ? DecimateBars(inside, from_, to_, std::max(1, columns / MIN_BAR_PIXELS))
                            : DecimateLine(inside, from_, to_, columns));
    }

    // Value axes cover what is shown; bars always include zero.
    for (int a = 0; a < 2; ++a) {
        double low = INFINITY, high = -INFINITY;
        bool bars = false;
        axes_[a].used = false;
        for (size_t i = 0; i < series_.size(); ++i) {
            if (series_[i].axis != a) continue;
            for (const ChartPoint& p : shown[i]) {
                low = std::min(low, p.value);
                high = std::max(high, p.value);
                axes_[a].used = true;
            }
            bars = bars || series_[i].kind == ChartSeries::Kind::Bars;
        }
        // An unused axis keeps the ticks of an earlier build, so check used before reading them.
        if (!axes_[a].used) continue;
        // Lines start at zero when their lowest value is small next to their spread: 20 to 100
        // does, as 20 < 40, while 60 to 100 keeps its own floor, as 60 is not below 20.
        if (bars || (low > 0 && low < (high - low) * 0.5)) low = std::min(low, 0.0);
        // For bars that are all negative, so the zero they hang from is still on the axis.
        if (bars) high = std::max(high, 0.0);
        axes_[a].ticks = ChooseValueTicks(low, high, MAX_VALUE_TICKS);
    }

    // Margins from the widest value labels, so no label runs into the plot.
    const auto widest = [&](const Axis& axis) {
        float w = 0;
        if (!axis.used) return w;
        for (double v : axis.ticks.values) w = std::max(w, TextWidth(Or(text_.value, v), look_.smallFontSize));
        return w;
    };
    const float lineHeight = look_.fontSize * 1.5f;
    const float smallHeight = look_.smallFontSize * 1.5f;
    const float left = std::max(widest(axes_[0]), 1.0f) + GAP * 1.5f;
    const float right = axes_[1].used ? widest(axes_[1]) + GAP * 1.5f : GAP * 2.5f;
    const float top = lineHeight + GAP * 1.5f + smallHeight;  // legend, and room for the last value
    const float bottom = smallHeight + GAP;
    // At least one unit each way, because the plot's size is a divisor below and in the callout.
    plot_ = Rect{left, bottom, std::max(1.0f, size.width - left - right), std::max(1.0f, size.height - top - bottom)};

    Element& plot = root.AddChild("Plot");
    Place(plot, plot_);
    Shapes& shapes = plot.AddComponent<Shapes>();
    // Shapes take fractions of their element, so this is one canvas unit: 0.0025 in a plot 400
    // wide.
    const float unitX = 1.0f / plot_.width;
    const float unitY = 1.0f / plot_.height;

    // Grid and value labels.
    for (int a = 0; a < 2; ++a) {
        if (!axes_[a].used) continue;
        Element& labels = root.AddChild(a == 0 ? "LeftAxis" : "RightAxis");
        Place(labels, Rect{0, 0, size.width, size.height});
        int i = 0;
        for (double v : axes_[a].ticks.values) {
            const float y = ValueY(axes_[a], v);
            // Only one axis draws grid lines, the left one if it is used; two sets would fall at
            // different heights.
            if (a == 0 || !axes_[0].used) shapes.AddBox(Shapes::Box{Rect{0, y - unitY * 0.5f, 1, unitY}, look_.grid});
            const float labelY = plot_.y + y * plot_.height - smallHeight / 2;
            const Rect where = a == 0 ? Rect{0, labelY, left - GAP, smallHeight}
                                      : Rect{plot_.Right() + GAP, labelY, right - GAP, smallHeight};
            AddLabel(labels, std::to_string(i++), Or(text_.value, v), look_.smallFontSize, look_.mutedText,
                     a == 0 ? TextAnchor::MiddleRight : TextAnchor::MiddleLeft, where);
        }
    }

    // Time ticks: as many as fit without their labels touching.
    Element& timeAxis = root.AddChild("TimeAxis");
    Place(timeAxis, Rect{0, 0, size.width, size.height});
    float spacing = look_.smallFontSize * 4.0f;
    std::vector<TimeTick> ticks;
    std::vector<std::string> labels;
    std::vector<float> widths;
    // Labels can be measured only once the ticks are chosen, and a wider spacing may bring another
    // unit with longer labels, so this repeats. At 64 units, a widest label of 70 needs 78, and
    // the next try uses 78. Spacing only grows, and six tries bound the loop.
    for (int attempt = 0; attempt < 6; ++attempt) {
        ticks = ChooseTimeTicks(from_, to_, plot_.width, spacing);
        labels.clear();
        widths.clear();
        float needed = 0;
        for (const TimeTick& t : ticks) {
            labels.push_back(text_.tick ? text_.tick(t.time, t.unit) : std::to_string(t.time));
            widths.push_back(TextWidth(labels.back(), look_.smallFontSize));
            needed = std::max(needed, widths.back() + GAP);
        }
        if (needed <= spacing) break;
        spacing = needed;
    }
    if (ticks.size() < 2) {
        // A span shorter than a tick step (two runs a minute apart) still says when it starts and ends.
        ticks = {TimeTick{from_, TimeUnit::Minute}, TimeTick{to_, TimeUnit::Minute}};
        // Labels and widths are read by tick index below, so they must be refilled together with
        // the ticks.
        labels.clear();
        widths.clear();
        for (const TimeTick& t : ticks) {
            labels.push_back(text_.tick ? text_.tick(t.time, t.unit) : std::to_string(t.time));
            widths.push_back(TextWidth(labels.back(), look_.smallFontSize));
        }
    }
    for (size_t i = 0; i < ticks.size(); ++i) {
        const float x = TimeX(ticks[i].time);
        shapes.AddBox(Shapes::Box{Rect{x - unitX * 0.5f, 0, unitX, 1}, look_.grid});
        // Centred under the tick, but never past the chart's edges.
        float labelX = plot_.x + x * plot_.width - widths[i] / 2;
        // The inner max keeps the upper bound from going below zero when a label is wider than the
        // chart; std::clamp requires ordered bounds.
        labelX = std::clamp(labelX, 0.0f, std::max(0.0f, size.width - widths[i]));
        AddLabel(timeAxis, std::to_string(i), labels[i], look_.smallFontSize, look_.mutedText,
                 TextAnchor::MiddleCenter, Rect{labelX, 0, widths[i], smallHeight});
    }

    // Series: bars first, then areas and lines over them.
    for (size_t i = 0; i < series_.size(); ++i) {
        const ChartSeries& s = series_[i];
        const auto& bars = shown[i];
        if (s.kind != ChartSeries::Kind::Bars || bars.empty()) continue;
        const float zero = ValueY(axes_[s.axis], 0);
        // An equal share of the plot per bar, between 1 and 24 units. In a plot 480 wide, 10 bars
        // would get 48 each, are capped at 24, and draw 14.4 wide; 60 bars get 8 and draw 4.8.
        const float slot = std::max(unitX, std::min(1.0f / static_cast<float>(bars.size()), unitX * 24));
        const float width = std::max(unitX, slot * 0.6f);
        for (const ChartPoint& p : bars) {
            const float y = ValueY(axes_[s.axis], p.value);
            // Centred on its run, but inside the plot at both ends.
            const float left = std::clamp(TimeX(p.time) - width / 2, 0.0f, std::max(0.0f, 1.0f - width));
            // Taking the lower edge and the absolute height lets negative values hang below the
            // zero line.
            shapes.AddBox(Shapes::Box{Rect{left, std::min(y, zero), width, std::abs(y - zero)}, s.color});
        }
    }
    for (size_t i = 0; i < series_.size(); ++i) {
        const ChartSeries& s = series_[i];
        if (s.kind != ChartSeries::Kind::Line || shown[i].empty()) continue;
        // Simplified in pixels: what is left differs from the full line by at most half a pixel.
        std::vector<PlotPoint> onScreen;
        onScreen.reserve(shown[i].size());
        // The tolerance is in pixels, so both directions are scaled to pixels first and divided
        // back to fractions afterwards.
        const float pixelsWide = plot_.width * pixelsPerUnit;
        const float pixelsHigh = plot_.height * pixelsPerUnit;
        for (const ChartPoint& p : shown[i]) {
            onScreen.push_back(PlotPoint{TimeX(p.time) * pixelsWide, ValueY(axes_[s.axis], p.value) * pixelsHigh});
        }
        std::vector<Vector2> points;
        for (const PlotPoint& p : SimplifyLine(onScreen, 0.5f)) {
            points.push_back(Vector2{p.x / pixelsWide, p.y / pixelsHigh});
        }
        if (points.size() == 1) {
            // One run: a short flat stroke marks it.
            points = {Vector2{points[0].x - unitX * 3, points[0].y}, Vector2{points[0].x + unitX * 3, points[0].y}};
        }
        if (s.filled) {
            Color fill = s.color;
            // Scales the series' own alpha, so a half-transparent colour gets a fill half as
            // strong.
            fill.a *= look_.fillAlpha;
            // The area goes down to the plot's bottom edge, which is the axis's lowest tick and
            // not necessarily zero.
            shapes.AddArea(Shapes::Area{points, 0.0f, fill});
        }
        shapes.AddLine(Shapes::Line{points, s.color, look_.lineWidth});
    }

    // Legend along the top.
    Element& legend = root.AddChild("Legend");
    Place(legend, Rect{0, size.height - lineHeight, size.width, lineHeight});
    float x = plot_.x;
    for (size_t i = 0; i < series_.size(); ++i) {
        Element& entry = legend.AddChild(std::to_string(i));
        const float textWidth = TextWidth(series_[i].name, look_.fontSize);
        const float swatch = look_.fontSize * 0.6f;
        Place(entry, Rect{x, 0, swatch + GAP + textWidth, lineHeight});
        Element& mark = entry.AddChild("Swatch");
        Place(mark, Rect{0, (lineHeight - swatch) / 2, swatch, swatch});
        mark.AddComponent<Image>().color = series_[i].color;
        AddLabel(entry, "Label", series_[i].name, look_.fontSize, look_.text, TextAnchor::MiddleLeft,
                 Rect{swatch + GAP * 0.5f, 0, textWidth + GAP, lineHeight});
        x += swatch + GAP + textWidth + GAP * 2;
    }

    // The first line's latest value, above its end.
    for (const ChartSeries& s : series_) {
        if (s.kind != ChartSeries::Kind::Line) continue;
        // Read from the series' own points, so the label gives a recorded value and not a merged
        // one.
        const auto shown = InSpan(s.points, from_, to_);
        // Only the first line counts: if it has no run in the span, a later line doesn't take its
        // place.
        if (shown.empty()) break;
        const ChartPoint& last = shown.back();
        const std::string label = Or(text_.value, last.value);
        const float w = TextWidth(label, look_.fontSize);
        float lx = plot_.x + TimeX(last.time) * plot_.width - w / 2;
        lx = std::clamp(lx, plot_.x, std::max(plot_.x, plot_.Right() - w));
        float ly = plot_.y + ValueY(axes_[s.axis], last.value) * plot_.height + GAP * 0.5f;
        // Keeps the label's top at or below the legend's lower edge.
        ly = std::min(ly, size.height - lineHeight - lineHeight);
        AddLabel(root, "LastValue", label, look_.fontSize, s.color, TextAnchor::MiddleCenter,
                 Rect{lx, ly, w, lineHeight});
        break;
    }

    calloutLayer_ = &root.AddChild("Callout");
    Place(*calloutLayer_, Rect{0, 0, size.width, size.height});
    // Brings back the callout of a selection that outlived the rebuild, as after a resize or a new
    // look.
    BuildCallout();
}

void TimeChart::BuildCallout() {
    // Before the first build there is no layer; the selection is kept, and Build draws it later.
    if (!calloutLayer_) return;
    // Comes before the checks below, so clearing the selection leaves an empty layer.
    calloutLayer_->DestroyChildren();
    if (selected_ < 0 || series_.empty()) return;
    // The first series with points, the same choice SelectNearest makes; selected_ is an index
    // into its full points, so the two must stay in step.
    const ChartSeries* reference = nullptr;
    for (const ChartSeries& s : series_) {
        if (!s.points.empty()) {
            reference = &s;
            break;
        }
    }
    if (!reference || selected_ >= static_cast<int>(reference->points.size())) return;
    const int64_t time = reference->points[static_cast<size_t>(selected_)].time;

    Element& marker = calloutLayer_->AddChild("Marker");
    Place(marker, plot_);
    const float x = TimeX(time);
    marker.AddComponent<Shapes>().AddBox(Shapes::Box{Rect{x - 0.5f / plot_.width, 0, 1.0f / plot_.width, 1},
                                                     look_.marker});

    std::vector<std::string> lines;
    lines.push_back(text_.when ? text_.when(time) : std::to_string(time));
    for (const ChartSeries& s : series_) {
        const int i = NearestPoint(s.points, time);
        // A series without a run at exactly this time is left out rather than shown with a
        // neighbour's value.
        if (i < 0 || s.points[static_cast<size_t>(i)].time != time) continue;
        lines.push_back(s.name + ": " + Or(text_.value, s.points[static_cast<size_t>(i)].value));
    }
    float width = 0;
    for (const std::string& line : lines) width = std::max(width, TextWidth(line, look_.smallFontSize));
    const float lineHeight = look_.smallFontSize * 1.4f;
    const float boxW = width + GAP * 2;
    const float boxH = lineHeight * static_cast<float>(lines.size()) + GAP;
    // Beside the marker, on the side with room, inside the plot's top.
    float boxX = plot_.x + x * plot_.width + GAP;
    if (boxX + boxW > plot_.Right()) boxX = plot_.x + x * plot_.width - GAP - boxW;
    // Comes last, so a box that fits on neither side starts at the plot's left edge.
    boxX = std::max(plot_.x, boxX);
    const float boxY = plot_.Top() - boxH;
    Element& box = calloutLayer_->AddChild("Box");
    Place(box, Rect{boxX, boxY, boxW, boxH});
    Image& back = box.AddComponent<Image>();
    back.color = Color{1, 1, 1, 0.94f};
    // Rows go from the top down while y grows upwards. With three lines of 22.4 the box is 75.2
    // high, and the rows start at 48.8, 26.4 and 4.
    for (size_t i = 0; i < lines.size(); ++i) {
        AddLabel(box, std::to_string(i), lines[i], look_.smallFontSize, i == 0 ? look_.mutedText : look_.text,
                 TextAnchor::MiddleLeft,
                 Rect{GAP, boxH - GAP * 0.5f - lineHeight * static_cast<float>(i + 1), width + GAP, lineHeight});
    }
}

void TimeChart::SelectNearest(int64_t time) {
    int index = -1;
    for (const ChartSeries& s : series_) {
        if (s.points.empty()) continue;
        index = NearestPoint(s.points, std::clamp(time, from_, to_));
        break;
    }
    // A drag reports many positions near the same run; the callout is redrawn only when the run
    // changes.
    if (index == selected_) return;
    selected_ = index;
    BuildCallout();
}

void TimeChart::ClearSelection() {
    if (selected_ < 0) return;
    selected_ = -1;
    BuildCallout();
}

// Takes the element's and the plot's left edges off the canvas position: 250 with edges at 100 and
// 50 is 100 into the plot, a quarter of a width of 400. Touches beside the plot count as its
// nearer end.
void TimeChart::SelectAt(Vector2 canvas) {
    const Rect world = GetElement().WorldRect();
    const float fraction = std::clamp((canvas.x - world.x - plot_.x) / plot_.width, 0.0f, 1.0f);
    SelectNearest(from_ + static_cast<int64_t>(std::llround(fraction * static_cast<double>(to_ - from_))));
}

void TimeChart::OnPointerDown(const PointerEventData& e) { SelectAt(e.position); }

// Claims mostly sideways drags, and exact diagonals too; steeper ones are declined.
bool TimeChart::WantsDrag(Vector2 direction) const { return std::abs(direction.x) >= std::abs(direction.y); }

void TimeChart::OnBeginDrag(const PointerEventData& e) { SelectAt(e.position); }

void TimeChart::OnDrag(const PointerEventData& e) { SelectAt(e.position); }

}  // namespace host
