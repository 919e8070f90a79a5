#include "ui/rate/RateAppController.h"

#include "host/async/AsyncContext.h"
#include "host/platform/Log.h"
#include "host/scene/Element.h"
#include "host/scene/Image.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/ScreenServices.h"

namespace orbilan {

void RateAppController::Register(host::ControllerRegistry& registry) {
    registry.Register<RateAppController>("RateAppController");
    RateAppAndroidController::Register(registry);
}

RateAppController* RateAppController::Of(const host::Component& component) {
    host::Element* element = CanvasController::Of(component).GetElement().Find(ELEMENT_NAME);
    return element ? element->GetComponent<RateAppController>() : nullptr;
}

RateAppState& RateAppController::EnsureState() {
    if (!state_) {
        IScreenServices& services = IScreenServices::Of(*this);
        state_ = std::make_unique<RateAppState>(services.Prefs(), services.Log(), services.Clock());
    }
    return *state_;
}

void RateAppController::OnEnable() {
    lastUpdate_.reset();  // time while switched off does not count
    RateAppState& state = EnsureState();
    state.Enabled();
    if (!pauseNotice_.IsActive()) {
        host::IDevice& device = IScreenServices::Of(*this).Device();
        pauseNotice_ = device.OnPause([this](bool paused) {
            if (paused) SavePreferences();
        });
        quitNotice_ = device.OnQuit([this] { SavePreferences(); });
    }
}

void RateAppController::Update(double deltaSeconds) {
    // The time since the last update by engine time: a frame's delta leaves out the loop's sleeps, and on a
    // screen where nothing moves the loop sleeps most of the 150 seconds.
    const double now = host::AsyncContext::CurrentEngineTime();
    const double passed = lastUpdate_ ? now - *lastUpdate_ : deltaSeconds;
    lastUpdate_ = now;
    if (EnsureState().Tick(passed, CanvasController::Of(*this).GetCurrentPopUp() != nullptr)) RateApp();
}

void RateAppController::RateApp() {
    CanvasController::Of(*this).OpenPopUp(POPUP_NAME);
    EnsureState().PromptOpened();
}

void RateAppController::SavePreferences() { EnsureState().SavePreferences(); }

void RateAppController::PromptClosed() { EnsureState().PromptClosed(); }

void RateAppAndroidController::Register(host::ControllerRegistry& registry) {
    registry.Register<RateAppAndroidController>("RateAppAndroidController")
        .Field("rateDialogUI", &RateAppAndroidController::rateDialogUI)
        .Field("goodRateUI", &RateAppAndroidController::goodRateUI)
        .Field("badRateUI", &RateAppAndroidController::badRateUI)
        .Field("starImages", &RateAppAndroidController::starImages)
        .Field("storeDetailsAddress", &RateAppAndroidController::storeDetailsAddress)
        .Method("ClickStar", &RateAppAndroidController::ClickStar)
        .Method("ClickRateUs", &RateAppAndroidController::ClickRateUs)
        .Method("ClickRateAndroid", &RateAppAndroidController::ClickRateAndroid)
        .Method("ClickClose", &RateAppAndroidController::ClickClose);
}

void RateAppAndroidController::Start() {
    for (host::Image* star : starImages) {
        if (star) star->color = startColorOff;
    }
}

void RateAppAndroidController::ClickStar(int id) {
    stars_.ClickStar(id);
    PaintStars();
}

void RateAppAndroidController::PaintStars() {
    for (size_t i = 0; i < starImages.size(); ++i) {
        if (starImages[i]) starImages[i]->color = stars_.IsOn(static_cast<int>(i)) ? startColorOn : startColorOff;
    }
}

void RateAppAndroidController::ClickRateUs() {
    if (rateDialogUI) rateDialogUI->SetActive(false);
    host::Element* next = stars_.IsGoodRate() ? goodRateUI : badRateUI;
    if (next) next->SetActive(true);
}

void RateAppAndroidController::ClickRateAndroid() {
    IScreenServices& services = IScreenServices::Of(*this);
    const std::string address = storeDetailsAddress + "?id=" + services.Device().PackageIdentifier();
    services.Device().OpenUrl(address);
}

void RateAppAndroidController::ClickClose() {
    CanvasController::Of(*this).ClosePopUp();
    if (RateAppController* rate = RateAppController::Of(*this)) rate->PromptClosed();
}

}  // namespace orbilan
