#include "ui/shell/CanvasController.h"

#include <algorithm>
#include <stdexcept>

#include "host/templates/ControllerRegistry.h"
#include "host/platform/Log.h"
#include "host/scene/CanvasGroup.h"
#include "host/scene/Element.h"
#include "host/scene/Scene.h"
#include "host/templates/TemplateLoader.h"
#include "ui/localization/LocalizationManager.h"
#include "ui/localization/LocalizedText.h"
#include "ui/shell/BackKeyHandler.h"
#include "ui/shell/FooterController.h"
#include "ui/shell/LoadingFixedController.h"
#include "ui/shell/NextBodyBehaviour.h"

namespace orbilan {

void CanvasController::Register(host::ControllerRegistry& registry) {
    registry.Register<CanvasController>("CanvasController");
}

namespace {

constexpr const char* DASHBOARD = "AnalysisUI";

// Throws, so that a canvas lacking a required element fails in Awake with the path named, not
// later at a null pointer.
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

}  // namespace

// Throws instead of returning null, so callers use the result without a test. The component must
// sit below the canvas element.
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
    if (host::Scene* scene = GetScene()) pullToRefresh.Init(*scene, Services().Log());
}

void CanvasController::OnDestroy() {
    // The screens go with the canvas; drop the references so nothing reaches them afterwards.
    currentBodyUI = nullptr;
    currentPopupUI = nullptr;
    lifoNextBodysUI.clear();
    pullToRefresh.Unbind();
    pullToRefresh.StopAllRoutines();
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
    pullToRefresh.Unbind();
}

void CanvasController::ReplaceBody(const std::string& name) {
    DestroyBody();
    // Each pop also gives input back to "Main", which an opening screen may have blocked.
    ClearNextBodiesUI();
    ClosePopUp();
    // DestroyBody has already cleared the pointer, so if this throws there is no body rather than
    // a pointer to a destroyed one.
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
    }
}

void CanvasController::ResetApp() {
    ReplaceBody(DASHBOARD);
    BindDashboard();
    // The footer and the indicator are not rebuilt: their texts look their keys up again in the new language.
    std::vector<LocalizedText*> fixedTexts;
    GetElement().GetComponentsInChildren(fixedTexts);
    // LocalizedText switches itself off once it has filled its element; enabled again, it repeats
    // the lookup at its next Update.
    for (LocalizedText* text : fixedTexts) text->SetEnabled(true);
}

void CanvasController::BindDashboard() {
    pullToRefresh.Bind(*currentBodyUI);
    loadingFixed->Show(loadingFixed->GetStep() <= LoadingFixedController::STEP_MAX);
}

// ---------------------------------------------------------------------------------------------------------
// Stacked screens

void CanvasController::ShowSignInStep(const SignInStep& step) {
    host::Element* top = GetCurrentNextBodyUI();
    if (!top || top->Name() != "LoginInstagramUI") PushNextBodyUI("LoginInstagramUI");
    onSignInStep.Invoke(step);
}

void CanvasController::PushNextBodyUI(const std::string& name) {
    host::Element& screen = Instantiate("NextBodies/", name, *nextBodyTransform);
    // The back of the vector is the top layer.
    lifoNextBodysUI.push_back(&screen);
    // Input to "Main" comes back when the opening animation ends; a screen without one is open at once.
    if (NextBodyBehaviour::OpenAnimatorOf(screen)) MainInteractable(false);
}

void CanvasController::PopNextBodyUI() {
    if (lifoNextBodysUI.empty()) return;
    host::Element* top = lifoNextBodysUI.back();
    // Taken off the stack before it is destroyed, so the stack does not hold a destroyed screen.
    lifoNextBodysUI.pop_back();
    top->Destroy();
    // The popped screen may have been closed during its opening animation, whose end would have
    // given input back, so that is done here.
    MainInteractable(true);
}

// Removes the stacked screen that is, or contains, the given element, wherever it lies in the
// stack. An element outside the stack changes nothing.
void CanvasController::PopNextBodyUI(host::Element& screen) {
    auto it = std::find_if(lifoNextBodysUI.rbegin(), lifoNextBodysUI.rend(), [&](host::Element* e) {
        return e == &screen || screen.IsDescendantOf(*e);
    });
    if (it == lifoNextBodysUI.rend()) return;
    host::Element* found = *it;
    // erase needs a forward iterator, and base() of a reverse iterator points one past its
    // element, hence the extra step. In A, B, C with B found, next(it) is at A and its base() is
    // at B.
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
    // Asking for the pop-up already open keeps it and its contents; any other name replaces it, so
    // there is one at most.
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

// A canvas without the group counts as taking input.
bool CanvasController::IsMainInteractable() const { return !mainGroup || mainGroup->interactable; }

void CanvasController::ShowFooter(bool value) {
    if (footer) footer->SetActive(value);
}

void CanvasController::ThrowAnalysisQueries() {
    Services().FollowersAnalysis();
}

// ---------------------------------------------------------------------------------------------------------
// What the session asks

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
        // Unlike the two layers above, a body without a handler does not end the search: the key
        // goes on to the footer if that is active.
        if (IBackKeyHandler* handler = BackHandlerOf(*currentBodyUI)) {
            handler->OnBackKey();
            return;
        }
    }
    if (footerController && footer->ActiveSelf()) footerController->OnBackKey();
}

// ---------------------------------------------------------------------------------------------------------
// Listeners of the screens

}  // namespace orbilan
