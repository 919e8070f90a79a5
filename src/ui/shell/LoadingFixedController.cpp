/*
 * Turns elapsed frame time and step reports into the percentage text. Update adds time until it
 * reaches the current step's ceiling, step * TIME_STEP, and ToNextStep moves time up to that
 * ceiling and opens the next step. SetActive only stores a flag that Update applies to the
 * element, whereas Show switches the element at once.
 */
#include "ui/shell/LoadingFixedController.h"

#include <algorithm>
#include <cmath>

#include "host/templates/ControllerRegistry.h"
#include "host/scene/Element.h"
#include "host/scene/Text.h"
#include "ui/shell/CanvasController.h"

namespace orbilan {

void LoadingFixedController::Register(host::ControllerRegistry& registry) {
    registry.Register<LoadingFixedController>("LoadingFixedController");
}

std::string LoadingFixedController::FormatPercent(float seconds) {
    // Five steps of 6 seconds make 30 seconds the full scale: 15 seconds give 50, and 30 would
    // give 100 but are capped at 99.
    const float percent = std::min(seconds * 100.0f / (STEP_MAX * TIME_STEP), 99.0f);
    return std::to_string(std::lround(percent)) + "%";
}

void LoadingFixedController::Awake() { text = GetElement().GetComponentInChildren<host::Text>(); }

void LoadingFixedController::Start() {
    if (text) text->SetText("0%");
}

void LoadingFixedController::InitSteps() {
    step = 1;
    time = 0.0f;
    loadingText = "0%";
}

void LoadingFixedController::ToNextStep() {
    if (step >= STEP_MAX) {
        step = STEP_MAX + 1;
        if (canvas) canvas->ResetTimerUpdateData();
        active = false;
        return;
    }
    // Progress jumps to the end of the step just done.
    time = static_cast<float>(step) * TIME_STEP;
    ++step;
}

void LoadingFixedController::Show(bool shown) { GetElement().SetActive(shown); }

bool LoadingFixedController::IsShown() const { return GetElement().ActiveSelf(); }

void LoadingFixedController::Update(double deltaSeconds) {
    if (time < static_cast<float>(step) * TIME_STEP) {
        time += static_cast<float>(deltaSeconds);
        loadingText = FormatPercent(time);
    }
    // A notice hides the percentage until an empty one replaces it; progress keeps counting
    // underneath.
    if (text) text->SetText(notice.empty() ? loadingText : notice);
    GetElement().SetActive(active);
}

void LoadingFixedController::ShowNotice(const std::string& text) { notice = text; }

}  // namespace orbilan
