#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/scene/Behaviour.h"
#include "host/scene/Event.h"
#include "session/SessionShell.h"
#include "ui/shell/PullToRefresh.h"
#include "ui/shell/ScreenServices.h"

namespace host {
class CanvasGroup;
class Element;
class Scene;
class Text;
}  // namespace host

namespace host {
class ControllerRegistry;
}

namespace orbilan {

class FooterController;
class LoadingFixedController;

// The one screen shell: the body under the footer, a last-in-first-out stack of screens above it and at most
// one pop-up above everything, each made from a template by name. Its PullToRefresh runs the dashboard's
// gesture and the refresh lock. It knows no particular screen: screens subscribe to what the session tells
// them through it. Lives on the canvas root, which holds "Main" (with "LoadingFixedPanel", "Body", "Footer"),
// "NextBody" and "Popups". Main thread only.
class CanvasController : public host::Behaviour, public ISessionShell {
public:
    static void Register(host::ControllerRegistry& registry);
    static constexpr std::string_view UI_RESOURCES_PATH = "UIPrefabs/";
    static constexpr int COUNTDOWN_UPDATE_SECONDS = PullToRefresh::COUNTDOWN_UPDATE_SECONDS;
    static constexpr float PULL_THRESHOLD = PullToRefresh::PULL_THRESHOLD;
    static constexpr float PULL_LIMIT = PullToRefresh::PULL_LIMIT;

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
    void ResetTimerUpdateData() { pullToRefresh.ResetTimerUpdateData(); }
    bool CanUpdateData() const { return pullToRefresh.CanUpdateData(); }
    float OffsetMax() const { return pullToRefresh.OffsetMax(); }
    static float ComputeOffsetMax(int screenWidth, int screenHeight) {
        return PullToRefresh::ComputeOffsetMax(screenWidth, screenHeight);
    }

    // ---- What the session asks of the screens ----
    // Handed to the screens that subscribed: the sign-in form takes it when it is the top stacked screen.
    void ShowLogError(const std::string& message) override { onLogError.Invoke(message); }
    void ShowSignInStep(const SignInStep& step) override;
    host::Event<const SignInStep&> onSignInStep;
    // Handed to the screens that subscribed: an error pop-up takes it when it is the current pop-up.
    void SetErrorPopUpText(const std::string& text) override { onErrorPopUpText.Invoke(text); }
    ILoadingIndicator& LoadingFixed() override;
    host::Event<const std::string&> onLogError;
    host::Event<const std::string&> onErrorPopUpText;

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
    PullToRefresh pullToRefresh{*this};
};

// A screen's handler on one of the shell's events, for as long as the screen lives: it is removed when the
// screen goes (unless the canvas went first) and never runs for a screen that is gone.
template <class Arg>
class BasicShellListener {
public:
    BasicShellListener() = default;
    BasicShellListener(const BasicShellListener&) = delete;
    BasicShellListener& operator=(const BasicShellListener&) = delete;
    ~BasicShellListener() { Stop(); }

    void Listen(const host::Behaviour& screen, host::Event<Arg>& event, std::function<void(Arg)> handler) {
        Stop();
        canvasLife_ = CanvasController::Of(screen).LifeToken();
        event_ = &event;
        id_ = event.AddListener([token = screen.LifeToken(), handler = std::move(handler)](Arg value) {
            if (token.lock()) handler(value);
        });
    }
    void Stop() {
        if (event_ && canvasLife_.lock()) event_->RemoveListener(id_);
        event_ = nullptr;
    }

private:
    host::Event<Arg>* event_ = nullptr;
    int id_ = 0;
    std::weak_ptr<const void> canvasLife_;
};
using ShellListener = BasicShellListener<const std::string&>;

}  // namespace orbilan
