#pragma once

#include <string>

#include "host/scene/Behaviour.h"
#include "session/SessionShell.h"

namespace host {
class Text;
}

namespace host {
class ControllerRegistry;
}

namespace orbilan {

class CanvasController;

// The dashboard's fixed loading indicator: a percentage that runs through the analysis run's five steps, 20
// percent each at most, and never shows more than 99 before the run reports its end. Main thread only: the
// run reports its steps from the main thread.
class LoadingFixedController : public host::Behaviour, public ILoadingIndicator {
public:
    static void Register(host::ControllerRegistry& registry);
    static constexpr int STEP_MAX = 5;
    static constexpr float TIME_STEP = 6.0f;

    // Set by the shell when it finds the indicator; the last step unlocks nothing without it.
    CanvasController* canvas = nullptr;

    void SetActive(bool active) override { this->active = active; }
    void InitSteps() override;
    void ToNextStep() override;
    int GetStep() const override { return step; }
    void Show(bool shown) override;
    bool IsShown() const override;
    void ShowNotice(const std::string& text) override;
    const std::string& Notice() const { return notice; }

    const std::string& LoadingText() const { return loadingText; }
    bool IsActive() const { return active; }

    // "12%" for 3.6 seconds of progress.
    static std::string FormatPercent(float seconds);

    void Awake() override;
    void Start() override;
    void Update(double deltaSeconds) override;

private:
    host::Text* text = nullptr;
    // Kept from creation, not reset when the panel first shows: a run may report steps before that.
    int step = 1;
    float time = 0.0f;
    bool active = false;
    std::string loadingText = "0%";
    std::string notice;
};

}  // namespace orbilan
