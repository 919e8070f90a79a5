#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/platform/Device.h"
#include "host/scene/Behaviour.h"
#include "host/scene/Geometry.h"
#include "host/templates/ControllerRegistry.h"
#include "ui/rate/RateAppState.h"
#include "ui/shell/BackKeyHandler.h"

namespace host {
class Element;
class Image;
}  // namespace host

namespace orbilan {

// On the canvas element "RateApp", switched off until an analysis run completes: decides when to ask for a
// rating (RateAppState) and opens "RatePopUp" then. Saves the state when the app goes to the background and
// when it quits.
class RateAppController : public host::Behaviour {
public:
    static constexpr const char* POPUP_NAME = "RatePopUp";
    static constexpr const char* ELEMENT_NAME = "RateApp";

    static void Register(host::ControllerRegistry& registry);
    // The controller on the canvas of `component`, or null.
    static RateAppController* Of(const host::Component& component);

    void OnEnable() override;
    void Update(double deltaSeconds) override;

    void RateApp();
    void SavePreferences();
    // The prompt was closed.
    void PromptClosed();

    const RateAppState* State() const { return state_.get(); }

private:
    RateAppState& EnsureState();

    std::unique_ptr<RateAppState> state_;
    std::optional<double> lastUpdate_;  // engine time of the last Update
    host::NoticeSubscription pauseNotice_;
    host::NoticeSubscription quitNotice_;
};

// "RatePopUp": five stars, the rate button leading to one of two panels, and the store button.
class RateAppAndroidController : public host::Behaviour, public IBackKeyHandler {
public:
    // The store's app-details page; the query key "id" carries the app's package identifier.
    static constexpr const char* DEFAULT_STORE_DETAILS = "https://play.google.com/store/apps/details";
    static constexpr host::Color startColorOn{0.4433f, 0.4433f, 0.4433f, 1.0f};
    static constexpr host::Color startColorOff{0.7924f, 0.7924f, 0.7924f, 1.0f};

    static void Register(host::ControllerRegistry& registry);

    // Set on the template.
    host::Element* rateDialogUI = nullptr;
    host::Element* goodRateUI = nullptr;
    host::Element* badRateUI = nullptr;
    std::vector<host::Image*> starImages;
    std::string storeDetailsAddress = DEFAULT_STORE_DETAILS;

    void Start() override;
    void OnBackKey() override { ClickClose(); }

    void ClickStar(int id);
    void ClickRateUs();
    void ClickRateAndroid();
    void ClickClose();

    int StartsValue() const { return stars_.StartsValue(); }

private:
    void PaintStars();

    RateStars stars_;
};

}  // namespace orbilan
