#include "ui/screens/LoginController.h"

#include "host/templates/ControllerRegistry.h"
#include "host/platform/Device.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/LoadingFixedController.h"

namespace orbilan {

void LoginController::Register(host::ControllerRegistry& registry) {
    registry.Register<LoginController>("LoginController")
        .Method("ClickLoginButton", &LoginController::ClickLoginButton)
        .Method("ClickTermUseButton", &LoginController::ClickTermUseButton)
        .Method("ClickPrivacyPolicyButton", &LoginController::ClickPrivacyPolicyButton);
}

void LoginController::Start() {
    CanvasController& canvas = CanvasController::Of(*this);
    canvas.LoadingFixed().Show(false);
    canvas.ShowFooter(false);
}

void LoginController::OnBackKey() {
    CanvasController& canvas = CanvasController::Of(*this);
    if (canvas.NextBodiesCount() == 0) canvas.Services().Device().Quit();
}

void LoginController::ClickLoginButton() { CanvasController::Of(*this).PushNextBodyUI("LoginInstagramUI"); }

void LoginController::ClickTermUseButton() { CanvasController::Of(*this).PushNextBodyUI("TermsConditionsUI"); }

void LoginController::ClickPrivacyPolicyButton() { CanvasController::Of(*this).PushNextBodyUI("PrivacyPolicyUI"); }

}  // namespace orbilan
