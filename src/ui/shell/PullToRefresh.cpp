/*
 * Runs two routines on the dashboard: one moves the body with the finger and may start an analysis
 * run on release, the other counts down the refresh lock in the header text. They meet in
 * canUpdateData, which ResetTimerUpdateData clears, Countdown sets again and the gesture reads
 * once per touch. Each routine carries a generation number and ends once a newer one has been
 * started.
 */
#include "ui/shell/PullToRefresh.h"

#include <cstdio>
#include <sstream>

#include "host/async/AsyncContext.h"
#include "host/async/Awaiters.h"
#include "host/platform/Log.h"
#include "host/scene/Element.h"
#include "host/scene/Scene.h"
#include "host/scene/Text.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/InputManager.h"
#include "ui/shell/LoadingFixedController.h"

namespace orbilan {

namespace {

double Now() { return host::AsyncContext::CurrentEngineTime(); }

}  // namespace

void PullToRefresh::Init(const host::Scene& scene, host::Log& log) {
    canUpdateData = true;
    const float v = static_cast<float>(scene.ScreenHeight()) * host::Scene::CANVAS_WIDTH /
                    static_cast<float>(scene.ScreenWidth());
    std::ostringstream line;
    line << ">>> offsetMax " << v;
    log.Info(line.str());
    offsetMax = ComputeOffsetMax(scene.ScreenWidth(), scene.ScreenHeight());
}

float PullToRefresh::ComputeOffsetMax(int screenWidth, int screenHeight) {
    const float v = static_cast<float>(screenHeight) * host::Scene::CANVAS_WIDTH / static_cast<float>(screenWidth);
    // At a canvas width of 600, a 1200 by 1600 screen gives v = 800 and a bound of 118; a 1080 by
    // 1920 screen gives about 1067 and a bound of 0.
    return v > DASHBOARD_DESIGN_HEIGHT ? 0.0f : DASHBOARD_DESIGN_HEIGHT - v;
}

void PullToRefresh::Bind(host::Element& dashboard) {
    rectTransform = &dashboard;
    // The raised generation ends an older routine even though the new one sets keepRunning to true
    // again.
    StartRoutine(PullToRefreshRoutine(++pullGeneration));
}

void PullToRefresh::Unbind() {
    rectTransform = nullptr;
    keepRunning = false;
}

void PullToRefresh::OnRoutineError(std::exception_ptr error) { ReportRoutineError(error, "the pull-to-refresh routine"); }

// ---------------------------------------------------------------------------------------------------------
// The gesture

float PullToRefresh::TopOffset() const { return rectTransform ? rectTransform->Rect().OffsetMax().y : 0.0f; }

void PullToRefresh::SetTopOffset(float y) {
    if (rectTransform) rectTransform->Rect().SetOffsetMax({0.0f, y});
}

void PullToRefresh::DragDashboard(float fingerDeltaPixels, float lowerBound) {
    // The body follows the finger: pixels become canvas units.
    const host::Scene* scene = canvas_.GetScene();
    const float scale = scene ? scene->CanvasScale() : 1.0f;
    // A finger moving down gives a positive delta and lowers the offset: from 0, 50 pixels at a
    // scale of 0.5 lead to -25.
    const float y = TopOffset() - fingerDeltaPixels * scale;
    SetTopOffset(y < lowerBound ? lowerBound : (y >= offsetMax ? offsetMax : y));
}

host::Text* PullToRefresh::HeaderText() const {
    if (!rectTransform) return nullptr;
    host::Element* e = rectTransform->Find(HEADER_TEXT_PATH);
    return e ? e->GetComponent<host::Text>() : nullptr;
}

void PullToRefresh::SetHeaderText(const std::string& text) {
    if (host::Text* header = HeaderText()) header->SetText(text);
}

host::Routine PullToRefresh::PullToRefreshRoutine(unsigned generation) {
    keepRunning = true;
    host::Vector2 previous;
    host::Vector2 current;
    while (true) {
        // Idle: wait for a touch on the bare dashboard.
        while (true) {
            if (!PullMayRun(generation)) co_return;
            host::Scene* scene = canvas_.GetScene();
            if (canvas_.NextBodiesCount() == 0 && !canvas_.GetCurrentPopUp() && scene &&
                InputManager::TryGetTouchPositionBegin(*scene, previous))
                break;
            // A touch wakes the loop, so watching for one lets a still dashboard sleep.
            co_await host::PollNextFrame();
        }
        // The touch began in this frame, so its hold phase is looked for from the next one. The
        // dashboard may change during any wait, hence the check after it.
        co_await host::NextFrame();
        if (!PullMayRun(generation)) co_return;

        const double touchTime = Now();
        LoadingFixedController& indicator = *canvas_.loadingFixed;
        // Decided once per touch, so a lock that runs out during the drag does not turn it into a
        // refresh. When false, the body stops at -110 instead of -300 and the release starts no
        // run.
        const bool refreshing = !indicator.IsShown() && canUpdateData;
        while (canvas_.GetScene() && InputManager::TryGetTouchPositionHold(*canvas_.GetScene(), current)) {
            if (Now() - touchTime > LONG_DRAG_SECONDS) canvas_.MainInteractable(false);
            DragDashboard(previous.y - current.y, refreshing ? PULL_LIMIT : PULL_THRESHOLD);
            previous = current;
            if (refreshing)
                SetHeaderText(canvas_.Localize(TopOffset() < PULL_THRESHOLD ? "REFRESH_UI.DROP" : "REFRESH_UI.DRAG"));
            co_await host::NextFrame();
            if (!PullMayRun(generation)) co_return;
        }

        // Released.
        if (refreshing && TopOffset() < PULL_THRESHOLD) {
            // While the indicator is shown, a further pull reads refreshing as false and cannot
            // start a second run.
            indicator.Show(true);
            canvas_.ThrowAnalysisQueries();
            SetTopOffset(PULL_THRESHOLD);
            SetHeaderText(canvas_.Localize("REFRESH_UI.DRAG"));
        } else if (TopOffset() < 0.0f) {
            // A pull that starts no run springs back, for example from -60 to 0; a body pushed up
            // above 0 stays where it was left.
            SetTopOffset(0.0f);
        }
        canvas_.MainInteractable(true);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The refresh lock

void PullToRefresh::ResetTimerUpdateData() {
    canUpdateData = false;
    // An older countdown sees the new generation after its current wait and leaves without
    // touching the lock.
    StartRoutine(Countdown(++countdownGeneration));
}

host::Routine PullToRefresh::Countdown(unsigned generation) {
    const std::string prefix = canvas_.Localize("REFRESH_UI.WAIT_REFRESH");
    SetHeaderText("");
    co_await host::WaitForSeconds(1.0);
    int s = COUNTDOWN_UPDATE_SECONDS;
    while (generation == countdownGeneration) {
        if (canUpdateData) {
            SetHeaderText(canvas_.Localize("REFRESH_UI.DRAG"));
            co_return;
        }
        --s;
        // The first clock shown is 02:59, after one second. At 00:00, 180 seconds after the start,
        // the lock opens, and one second later the loop puts the drag hint back.
        canUpdateData = s <= 0;
        char clock[16];
        std::snprintf(clock, sizeof clock, "%02d:%02d", s / 60, s % 60);
        SetHeaderText(prefix + clock);
        co_await host::WaitForSeconds(1.0);
    }
}

}  // namespace orbilan
