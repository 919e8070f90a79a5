#pragma once

#include <string>

#include "host/async/Routine.h"
#include "host/scene/Geometry.h"

namespace host {
class Element;
class Log;
class Scene;
class Text;
}  // namespace host

namespace orbilan {

class CanvasController;

// The dashboard's pull-to-refresh gesture and the refresh lock with its countdown: the shell's routines that
// move the dashboard body, start an analysis run when it is let go past the threshold, and lock refreshing for
// COUNTDOWN_UPDATE_SECONDS after each run. The shell owns one and binds it to each new dashboard. Main thread.
class PullToRefresh : public host::RoutineOwner {
public:
    static constexpr int COUNTDOWN_UPDATE_SECONDS = 180;
    // Geometry in canvas units of the dashboard body's top offset (negative = pulled down).
    static constexpr float PULL_THRESHOLD = -110.0f;
    static constexpr float PULL_LIMIT = -300.0f;
    // Touches held longer than this are drags: taps under them must not reach the dashboard's buttons.
    static constexpr double LONG_DRAG_SECONDS = 0.2;
    // Canvas height (at 600 wide) the dashboard is laid out for; shorter screens may push it up.
    static constexpr float DASHBOARD_DESIGN_HEIGHT = 918.0f;
    static constexpr const char* HEADER_TEXT_PATH = "HeaderLoading/PercentText";

    explicit PullToRefresh(CanvasController& canvas) : canvas_(canvas) {}

    // When the shell is created: refreshing allowed, the upper bound of the top offset from the screen's size.
    void Init(const host::Scene& scene, host::Log& log);
    // A new dashboard: the gesture follows it (a routine already running for an older one ends).
    void Bind(host::Element& dashboard);
    // Another body: the gesture routine ends at its next check.
    void Unbind();

    void ResetTimerUpdateData();
    bool CanUpdateData() const { return canUpdateData; }
    float OffsetMax() const { return offsetMax; }
    static float ComputeOffsetMax(int screenWidth, int screenHeight);

protected:
    void OnRoutineError(std::exception_ptr error) override;

private:
    host::Routine PullToRefreshRoutine(unsigned generation);
    host::Routine Countdown(unsigned generation);
    bool PullMayRun(unsigned generation) const { return keepRunning && generation == pullGeneration; }
    // The dashboard's top offset, clamped to [lowerBound, offsetMax].
    void DragDashboard(float fingerDeltaPixels, float lowerBound);
    float TopOffset() const;
    void SetTopOffset(float y);
    host::Text* HeaderText() const;
    void SetHeaderText(const std::string& text);

    CanvasController& canvas_;
    bool keepRunning = false;
    // The dashboard body the gesture moves; null when no dashboard is shown.
    host::Element* rectTransform = nullptr;
    bool canUpdateData = true;
    float offsetMax = 0.0f;
    // A new dashboard or a new countdown replaces the routine already running, so two never move the same
    // body or race for the lock.
    unsigned pullGeneration = 0;
    unsigned countdownGeneration = 0;
};

}  // namespace orbilan
