#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/chart/ChartModel.h"
#include "host/scene/Behaviour.h"
#include "host/scene/Geometry.h"
#include "host/scene/Input.h"
#include "host/scene/Text.h"

namespace host {

class Element;
class Shapes;

// One series of a chart: a line (optionally filled down to its axis's floor) or bars, on the left axis (0) or
// a second one on the right (1). Points are in time order; all series of a chart usually share their times.
struct ChartSeries {
    enum class Kind : uint8_t { Line, Bars };
    std::string name;
    Kind kind = Kind::Line;
    int axis = 0;
    Color color = Color::Black();
    bool filled = false;
    std::vector<ChartPoint> points;
};

// Look values, from the app's theme.
struct ChartLook {
    Color text = Color::Black();
    Color mutedText{0.4f, 0.4f, 0.45f, 1};
    Color grid{0, 0, 0, 0.08f};
    Color marker{0, 0, 0, 0.35f};
    float fontSize = 18;
    float smallFontSize = 16;
    float lineWidth = 2.5f;
    float fillAlpha = 0.12f;
};

// How the chart writes times and values: in the user's language and number format.
struct ChartText {
    std::function<std::string(int64_t time, TimeUnit unit)> tick;
    std::function<std::string(double value)> value;
    // The selected run's time in the callout.
    std::function<std::string(int64_t time)> when;
};

// A time chart drawn on its element: a time axis at the bottom, a value axis on the left (and one on the right
// when a series asks for it), grid lines, the series, a legend above, the last value of the first series at the
// line's end, and a callout with every series' value at the run nearest a touch or a drag. Its pieces are child
// elements with plain texts and shapes, so the tree says what a user sees. It builds them again only when its
// data, its range or its size changed.
class TimeChart : public Behaviour, public IPointerDownHandler, public IDragHandler {
public:
    void SetLook(const ChartLook& look);
    void SetText(ChartText text);
    void SetSeries(std::vector<ChartSeries> series);
    // The span of time shown; with none set, the span of the data.
    void SetRange(int64_t from, int64_t to);
    void ClearRange();
    // Selects the run nearest a time (as a touch does); -1 clears the callout.
    void SelectNearest(int64_t time);
    void ClearSelection();
    int Selected() const { return selected_; }

    // Builds now instead of at the next update (tests, offscreen renders).
    void Rebuild();

    bool IsRaycastTarget() const override { return true; }
    void Update(double deltaSeconds) override;
    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& /*e*/) override {}
    bool WantsDrag(Vector2 direction) const override;
    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData& /*e*/) override {}

    // The shown span, after Rebuild.
    int64_t From() const { return from_; }
    int64_t To() const { return to_; }

private:
    struct Axis {
        bool used = false;
        ValueTicks ticks;
    };

    void Build(Element& root, const Rect& size);
    void BuildCallout();
    void SelectAt(Vector2 canvas);
    Text& AddLabel(Element& parent, const std::string& name, const std::string& text, float fontSize,
                   const Color& color, TextAnchor anchor, Rect rect);
    float TextWidth(const std::string& text, float fontSize) const;
    float TimeX(int64_t time) const;
    float ValueY(const Axis& axis, double value) const;

    ChartLook look_;
    ChartText text_;
    std::vector<ChartSeries> series_;
    bool hasRange_ = false;
    int64_t rangeFrom_ = 0;
    int64_t rangeTo_ = 0;
    int selected_ = -1;

    bool dirty_ = true;
    Vector2 builtSize_{};
    int64_t from_ = 0;
    int64_t to_ = 0;
    Rect plot_{};  // in the element's own units, from its bottom left
    Axis axes_[2];
    Element* calloutLayer_ = nullptr;
};

}  // namespace host
