#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/scene/Behaviour.h"
#include "host/scene/Geometry.h"
#include "session/SessionShell.h"
#include "ui/shell/ScreenServices.h"

namespace host {
class CanvasGroup;
class Element;
class Scene;
class Text;
}  // namespace host

namespace orbilan {

class FooterController;
class LoadingFixedController;

// The one screen shell: the body under the footer, a last-in-first-out stack of screens above it and at most
// one pop-up above everything, each made from a template by name. It also runs the dashboard's
// pull-to-refresh gesture and the refresh lock with its countdown. Lives on the canvas root, which holds
// "Main" (with "LoadingFixedPanel", "Body", "Footer"), "NextBody" and "Popups". Main thread only.
class CanvasController : public host::Behaviour, public ISessionShell {
public:
    static constexpr std::string_view UI_RESOURCES_PATH = "UIPrefabs/";
    static constexpr int COUNTDOWN_UPDATE_SECONDS = 180;
    // Pull-to-refresh geometry, in canvas units of the dashboard body's top offset (negative = pulled down).
    static constexpr float PULL_THRESHOLD = -110.0f;
    static constexpr float PULL_LIMIT = -300.0f;
    // Touches held longer than this are drags: taps under them must not reach the dashboard's buttons.
    static constexpr double LONG_DRAG_SECONDS = 0.2;
    // Canvas height (at 600 wide) the dashboard is laid out for; shorter screens may push it up.
    static constexpr float DASHBOARD_DESIGN_HEIGHT = 918.0f;

    // The shell of the canvas that holds `component`; throws std::logic_error when there is none.
    static CanvasController& Of(const host::Component& component);

    // Set once by the wiring before the canvas enters the scene; Services() throws std::logic_error before.
    void SetServices(IScreenServices& services) { services_ = &services; }
    IScreenServices& Services() const;

    LoadingFixedController* loadingFixed = nullptr;

    // ---- Bodies ----
    void LoadBodyUI(const std::string& name) override;
    host::Element* GetCurrentBodyUI() const { return currentBodyUI; }
    // After a language change: every screen is rebuilt and the dashboard shown.
    void ResetApp();

    // ---- Stacked screens ----
    void PushNextBodyUI(const std::string& name);
    void PopNextBodyUI() override;
    void ClearNextBodiesUI();
    int NextBodiesCount() const override { return static_cast<int>(lifoNextBodysUI.size()); }
    host::Element* GetCurrentNextBodyUI() const;
    // Pops `screen` wherever it is in the stack (a closing animation that ends under a newer screen).
    void PopNextBodyUI(host::Element& screen);

    // ---- Pop-up ----
    void OpenPopUp(const std::string& name) override;
    void ClosePopUp() override;
    host::Element* GetCurrentPopUp() const { return currentPopupUI; }

    // ---- Main group, footer, analysis ----
    void MainInteractable(bool value);
    bool IsMainInteractable() const;
    void ShowFooter(bool value) override;
    void ThrowAnalysisQueries();

    // ---- Refresh lock ----
    void ResetTimerUpdateData();
    bool CanUpdateData() const { return canUpdateData; }
    float OffsetMax() const { return offsetMax; }
    static float ComputeOffsetMax(int screenWidth, int screenHeight);

    // ---- What the session asks of the screens ----
    void ShowLogError(const std::string& message) override;
    void SetErrorPopUpText(const std::string& text) override;
    ILoadingIndicator& LoadingFixed() override;

    // Text of a key in the current language ("" without a localization).
    std::string Localize(std::string_view key) const;

    void Awake() override;
    void Update(double deltaSeconds) override;
    void OnDestroy() override;

private:
    host::Element& Instantiate(std::string_view folder, const std::string& name, host::Element& parent);
    void DestroyBody();
    // Tears down every screen and makes the new body.
    void ReplaceBody(const std::string& name);
    void BindDashboard();
    void HandleBackKey();

    host::Routine PullToRefresh(unsigned generation);
    host::Routine Countdown(unsigned generation);
    bool PullMayRun(unsigned generation) const { return keepRunning && generation == pullGeneration; }
    // The dashboard's top offset, clamped to [lowerBound, offsetMax].
    void DragDashboard(float fingerDeltaPixels, float lowerBound);
    float TopOffset() const;
    void SetTopOffset(float y);
    host::Text* HeaderText() const;
    void SetHeaderText(const std::string& text);

    IScreenServices* services_ = nullptr;
    host::CanvasGroup* mainGroup = nullptr;
    host::Element* bodyTransform = nullptr;
    host::Element* nextBodyTransform = nullptr;
    host::Element* popupsTransform = nullptr;
    host::Element* footer = nullptr;
    FooterController* footerController = nullptr;
    host::Element* currentBodyUI = nullptr;
    std::vector<host::Element*> lifoNextBodysUI;
    host::Element* currentPopupUI = nullptr;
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
