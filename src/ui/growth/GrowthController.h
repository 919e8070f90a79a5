#pragma once

#include <vector>

#include "ui/growth/GrowthCharts.h"
#include "ui/shell/NextBodyBehaviour.h"

namespace host {
class Element;
class Text;
class TimeChart;
}  // namespace host

namespace orbilan {

// "GrowthUI": the signed-in account's counts over its published runs, drawn as two charts (followers and
// followings with new and lost followers; profile viewers and story views), with a range switch. With one run it
// shows that run's counts and says the curve starts with the next; with none, the empty notice. It reads the
// stored runs once per opening; a run published while it is open shows at the next opening.
class GrowthController : public NextBodyBehaviour {
public:
    static void Register(host::ControllerRegistry& registry);

    host::Element* rangeChips = nullptr;
    host::Element* followersChart = nullptr;
    host::Element* viewsChart = nullptr;
    host::Element* charts = nullptr;
    host::Element* notice = nullptr;
    host::Text* noticeText = nullptr;

    void Awake() override;
    void ClickRange(int range);

    GrowthRange Range() const { return range_; }
    const std::vector<RunCountsDD>& Runs() const { return runs_; }

private:
    void Show();
    void MarkChips();

    std::vector<RunCountsDD> runs_;
    GrowthRange range_ = GrowthRange::Days90;
    host::TimeChart* followers_ = nullptr;
    host::TimeChart* views_ = nullptr;
};

}  // namespace orbilan
