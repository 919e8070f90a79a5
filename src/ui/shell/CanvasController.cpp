#include "ui/shell/CanvasController.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "host/async/AsyncContext.h"
#include "host/async/Awaiters.h"
#include "host/platform/Device.h"
#include "host/platform/Log.h"
#include "host/scene/CanvasGroup.h"
#include "host/scene/Element.h"
#include "host/scene/Scene.h"
#include "host/scene/Text.h"
#include "host/templates/TemplateLoader.h"
#include "ui/localization/LocalizationManager.h"
#include "ui/localization/LocalizedText.h"
#include "ui/shell/BackKeyHandler.h"
#include "ui/shell/FooterController.h"
#include "ui/shell/InputManager.h"
#include "ui/shell/LoadingFixedController.h"
#include "ui/shell/NextBodyBehaviour.h"
#include "ui/shell/PopUpController.h"
#include "ui/screens/LoginInstagramController.h"

namespace orbilan {

namespace {

constexpr const char* DASHBOARD = "AnalysisUI";
constexpr const char* SIGN_IN_FORM = "LoginInstagramUI";
constexpr const char* HEADER_TEXT_PATH = "HeaderLoading/PercentText";

host::Element& Require(host::Element& root, std::string_view path) {
    host::Element* e = root.Find(path);
    if (!e) throw std::logic_error("CanvasController: the canvas has no element \"" + std::string(path) + "\"");
    return *e;
}

template <class T>
T& RequireComponent(host::Element& root, std::string_view path) {
    T* c = Require(root, path).GetComponent<T>();
    if (!c)
        throw std::logic_error("CanvasController: the canvas element \"" + std::string(path) +
                               "\" lacks its component");
    return *c;
}

// The back-key handler of a screen: on its root or, failing that, anywhere below it.
IBackKeyHandler* BackHandlerOf(const host::Element& screen) {
    return screen.GetComponentInChildren<IBackKeyHandler>();
}

double Now() {
    const host::AsyncContext* ctx = host::AsyncContext::Current();
    return ctx ? ctx->EngineTime() : 0.0;
}

}  // namespace

CanvasController& CanvasController::Of(const host::Component& component) {
    if (auto* canvas = component.GetElement().GetComponentInParent<CanvasController>()) return *canvas;
    throw std::logic_error("\"" + component.GetElement().Name() + "\" is not inside the canvas");
}

IScreenServices& CanvasController::Services() const {
    if (!services_) throw std::logic_error("CanvasController: no screen services were set by the wiring");
    return *services_;
}

IScreenServices& IScreenServices::Of(const host::Component& component) {
    return CanvasController::Of(component).Services();
}

// ---------------------------------------------------------------------------------------------------------
// Start

void CanvasController::Awake() {
    host::Element& root = GetElement();
    mainGroup = &RequireComponent<host::CanvasGroup>(root, "Main");
    loadingFixed = &RequireComponent<LoadingFixedController>(root, "Main/LoadingFixedPanel");
    loadingFixed->canvas = this;
    bodyTransform = &Require(root, "Main/Body");
    footer = &Require(root, "Main/Footer");
    footerController = footer->GetComponent<FooterController>();
    nextBodyTransform = &Require(root, "NextBody");
    popupsTransform = &Require(root, "Popups");
    lifoNextBodysUI.clear();
    canUpdateData = true;
    if (host::Scene* scene = GetScene()) {
        const float v = static_cast<float>(scene->ScreenHeight()) * host::Scene::CANVAS_WIDTH /
                        static_cast<float>(scene->ScreenWidth());
        std::ostringstream line;
        line << ">>> offsetMax " << v;
        Services().Log().Info(line.str());
        offsetMax = ComputeOffsetMax(scene->ScreenWidth(), scene->ScreenHeight());
    }
}

float CanvasController::ComputeOffsetMax(int screenWidth, int screenHeight) {
    const float v = static_cast<float>(screenHeight) * host::Scene::CANVAS_WIDTH / static_cast<float>(screenWidth);
    return v > DASHBOARD_DESIGN_HEIGHT ? 0.0f : DASHBOARD_DESIGN_HEIGHT - v;
}

void CanvasController::OnDestroy() {
    // The screens go with the canvas; drop the references so nothing reaches them afterwards.
    currentBodyUI = nullptr;
    currentPopupUI = nullptr;
    rectTransform = nullptr;
    lifoNextBodysUI.clear();
    keepRunning = false;
}

host::Element& CanvasController::Instantiate(std::string_view folder, const std::string& name,
                                             host::Element& parent) {
    const std::string path = std::string(UI_RESOURCES_PATH) + std::string(folder) + name;
    return Services().Templates().Instantiate(path, parent, name);
}

// ---------------------------------------------------------------------------------------------------------
// Bodies

void CanvasController::DestroyBody() {
    if (currentBodyUI) currentBodyUI->Destroy();
    currentBodyUI = nullptr;
    rectTransform = nullptr;
}

void CanvasController::ReplaceBody(const std::string& name) {
    DestroyBody();
    ClearNextBodiesUI();
    ClosePopUp();
    currentBodyUI = &Instantiate("Bodies/", name, *bodyTransform);
    if (footerController) footerController->MarkBody(name);
}

void CanvasController::LoadBodyUI(const std::string& name) {
    if (currentBodyUI && currentBodyUI->Name() == name) return;
    ReplaceBody(name);
    if (name == DASHBOARD) {
        BindDashboard();
    } else {
        loadingFixed->Show(false);
        keepRunning = false;
    }
}

void CanvasController::ResetApp() {
    ReplaceBody(DASHBOARD);
    BindDashboard();
    // The footer and the indicator are not rebuilt: their texts look their keys up again in the new language.
    std::vector<LocalizedText*> fixedTexts;
    GetElement().GetComponentsInChildren(fixedTexts);
    for (LocalizedText* text : fixedTexts) text->SetEnabled(true);
}

void CanvasController::BindDashboard() {
    rectTransform = currentBodyUI;
    StartRoutine(PullToRefresh(++pullGeneration));
    loadingFixed->Show(loadingFixed->GetStep() <= LoadingFixedController::STEP_MAX);
}

// ---------------------------------------------------------------------------------------------------------
// Stacked screens

void CanvasController::PushNextBodyUI(const std::string& name) {
    host::Element& screen = Instantiate("NextBodies/", name, *nextBodyTransform);
    lifoNextBodysUI.push_back(&screen);
    // Input to "Main" comes back when the opening animation ends; a screen without one is open at once.
    if (NextBodyBehaviour::OpenAnimatorOf(screen)) MainInteractable(false);
}

void CanvasController::PopNextBodyUI() {
    if (lifoNextBodysUI.empty()) return;
    host::Element* top = lifoNextBodysUI.back();
    lifoNextBodysUI.pop_back();
    top->Destroy();
    MainInteractable(true);
}

void CanvasController::PopNextBodyUI(host::Element& screen) {
    auto it = std::find_if(lifoNextBodysUI.rbegin(), lifoNextBodysUI.rend(), [&](host::Element* e) {
        return e == &screen || screen.IsDescendantOf(*e);
    });
    if (it == lifoNextBodysUI.rend()) return;
    host::Element* found = *it;
    lifoNextBodysUI.erase(std::next(it).base());
    found->Destroy();
    MainInteractable(true);
}

void CanvasController::ClearNextBodiesUI() {
    while (!lifoNextBodysUI.empty()) PopNextBodyUI();
}

host::Element* CanvasController::GetCurrentNextBodyUI() const {
    return lifoNextBodysUI.empty() ? nullptr : lifoNextBodysUI.back();
}

// ---------------------------------------------------------------------------------------------------------
// Pop-up

void CanvasController::OpenPopUp(const std::string& name) {
    if (currentPopupUI && currentPopupUI->Name() == name) return;
    ClosePopUp();
    currentPopupUI = &Instantiate("PopUps/", name, *popupsTransform);
}

void CanvasController::ClosePopUp() {
    if (!currentPopupUI) return;
    currentPopupUI->Destroy();
    currentPopupUI = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Main group, footer, analysis

void CanvasController::MainInteractable(bool value) {
    if (mainGroup) mainGroup->interactable = value;
}

bool CanvasController::IsMainInteractable() const { return !mainGroup || mainGroup->interactable; }

void CanvasController::ShowFooter(bool value) {
    if (footer) footer->SetActive(value);
}

void CanvasController::ThrowAnalysisQueries() {
    Services().FollowersAnalysis();
}

// ---------------------------------------------------------------------------------------------------------
// What the session asks

void CanvasController::ShowLogError(const std::string& message) {
    host::Element* top = GetCurrentNextBodyUI();
    if (!top || top->Name() != SIGN_IN_FORM) return;
    if (auto* form = top->GetComponentInChildren<LoginInstagramController>()) form->ShowLogError(message);
}

void CanvasController::SetErrorPopUpText(const std::string& text) {
    if (!currentPopupUI) return;
    if (auto* error = currentPopupUI->GetComponent<ErrorUIController>()) error->SetData(text);
}

ILoadingIndicator& CanvasController::LoadingFixed() { return *loadingFixed; }

std::string CanvasController::Localize(std::string_view key) const {
    return Services().Localization().GetLocalizedValue(std::string(key));
}

// ---------------------------------------------------------------------------------------------------------
// Back key: each press goes to the topmost layer that is present, and to that one only.

void CanvasController::Update(double /*deltaSeconds*/) {
    if (GetScene() && GetScene()->BackPressed()) HandleBackKey();
}

void CanvasController::HandleBackKey() {
    if (currentPopupUI) {
        if (IBackKeyHandler* handler = BackHandlerOf(*currentPopupUI)) handler->OnBackKey();
        return;
    }
    if (host::Element* top = GetCurrentNextBodyUI()) {
        if (IBackKeyHandler* handler = BackHandlerOf(*top)) handler->OnBackKey();
        return;
    }
    if (currentBodyUI) {
        if (IBackKeyHandler* handler = BackHandlerOf(*currentBodyUI)) {
            handler->OnBackKey();
            return;
        }
    }
    if (footerController && footer->ActiveSelf()) footerController->OnBackKey();
}

// ---------------------------------------------------------------------------------------------------------
// Pull-to-refresh

float CanvasController::TopOffset() const { return rectTransform ? rectTransform->Rect().OffsetMax().y : 0.0f; }

void CanvasController::SetTopOffset(float y) {
    if (rectTransform) rectTransform->Rect().SetOffsetMax({0.0f, y});
}

void CanvasController::DragDashboard(float fingerDeltaPixels, float lowerBound) {
    // The body follows the finger: pixels become canvas units.
    const float scale = GetScene() ? GetScene()->CanvasScale() : 1.0f;
    const float y = TopOffset() - fingerDeltaPixels * scale;
    SetTopOffset(y < lowerBound ? lowerBound : (y >= offsetMax ? offsetMax : y));
}

host::Text* CanvasController::HeaderText() const {
    if (!rectTransform) return nullptr;
    host::Element* e = rectTransform->Find(HEADER_TEXT_PATH);
    return e ? e->GetComponent<host::Text>() : nullptr;
}

void CanvasController::SetHeaderText(const std::string& text) {
    if (host::Text* header = HeaderText()) header->SetText(text);
}

host::Routine CanvasController::PullToRefresh(unsigned generation) {
    keepRunning = true;
    host::Vector2 previous;
    host::Vector2 current;
    while (true) {
        // Idle: wait for a touch on the bare dashboard.
        while (true) {
            if (!PullMayRun(generation)) co_return;
            if (lifoNextBodysUI.empty() && !currentPopupUI && GetScene() &&
                InputManager::TryGetTouchPositionBegin(*GetScene(), previous))
                break;
            co_await host::NextFrame();
        }
        co_await host::NextFrame();
        if (!PullMayRun(generation)) co_return;

        const double touchTime = Now();
        const bool refreshing = !loadingFixed->IsShown() && canUpdateData;
        while (GetScene() && InputManager::TryGetTouchPositionHold(*GetScene(), current)) {
            if (Now() - touchTime > LONG_DRAG_SECONDS) MainInteractable(false);
            DragDashboard(previous.y - current.y, refreshing ? PULL_LIMIT : PULL_THRESHOLD);
            previous = current;
            if (refreshing)
                SetHeaderText(Localize(TopOffset() < PULL_THRESHOLD ? "REFRESH_UI.DROP" : "REFRESH_UI.DRAG"));
            co_await host::NextFrame();
            if (!PullMayRun(generation)) co_return;
        }

        // Released.
        if (refreshing && TopOffset() < PULL_THRESHOLD) {
            loadingFixed->Show(true);
            ThrowAnalysisQueries();
            SetTopOffset(PULL_THRESHOLD);
            SetHeaderText(Localize("REFRESH_UI.DRAG"));
        } else if (TopOffset() < 0.0f) {
            SetTopOffset(0.0f);
        }
        MainInteractable(true);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Refresh lock

void CanvasController::ResetTimerUpdateData() {
    canUpdateData = false;
    StartRoutine(Countdown(++countdownGeneration));
}

host::Routine CanvasController::Countdown(unsigned generation) {
    const std::string prefix = Localize("REFRESH_UI.WAIT_REFRESH");
    SetHeaderText("");
    co_await host::WaitForSeconds(1.0);
    int s = COUNTDOWN_UPDATE_SECONDS;
    while (generation == countdownGeneration) {
        if (canUpdateData) {
            SetHeaderText(Localize("REFRESH_UI.DRAG"));
            co_return;
        }
        --s;
        canUpdateData = s <= 0;
        char clock[16];
        std::snprintf(clock, sizeof clock, "%02d:%02d", s / 60, s % 60);
        SetHeaderText(prefix + clock);
        co_await host::WaitForSeconds(1.0);
    }
}

}  // namespace orbilan
