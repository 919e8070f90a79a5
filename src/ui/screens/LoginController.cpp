#include "ui/screens/LoginController.h"

#include "host/async/Awaiters.h"
#include "host/platform/Device.h"
#include "host/scene/Element.h"
#include "host/scene/Text.h"
#include "host/templates/ControllerRegistry.h"
#include "session/InstagramController.h"
#include "ui/localization/LocalizedText.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/LoadingFixedController.h"
#include "ui/shell/ScreenServices.h"

namespace orbilan {

void LoginController::Register(host::ControllerRegistry& registry) {
    registry.Register<LoginController>("LoginController")
        .Field("loginButtonLabel", &LoginController::loginButtonLabel)
        .Field("otherAccountButton", &LoginController::otherAccountButton)
        .Field("agreementText", &LoginController::agreementText)
        .Method("ClickLoginButton", &LoginController::ClickLoginButton)
        .Method("ClickOtherAccountButton", &LoginController::ClickOtherAccountButton)
        .Method("ClickTermUseButton", &LoginController::ClickTermUseButton)
        .Method("ClickPrivacyPolicyButton", &LoginController::ClickPrivacyPolicyButton);
}

void LoginController::Start() {
    CanvasController& canvas = CanvasController::Of(*this);
    canvas.LoadingFixed().Show(false);
    canvas.ShowFooter(false);

    keptAccount_ = IScreenServices::Of(*this).KeptSessionName();
    if (otherAccountButton) otherAccountButton->SetActive(keptAccount_.has_value());
    // Whoever kept a session has agreed already; the link to another account takes the small print's place.
    if (agreementText) agreementText->SetActive(!keptAccount_);
    if (keptAccount_ && loginButtonLabel) {
        if (auto* localized = loginButtonLabel->GetElement().GetComponent<LocalizedText>()) localized->SetEnabled(false);
        std::string text = canvas.Localize("LOGIN_UI.SIGN_IN_AS");
        const size_t at = text.find("{name}");
        if (at != std::string::npos) text.replace(at, 6, *keptAccount_);
        loginButtonLabel->SetText(text);
    }
}

void LoginController::OnBackKey() {
    CanvasController& canvas = CanvasController::Of(*this);
    if (canvas.NextBodiesCount() == 0) canvas.Services().Device().Quit();
}

void LoginController::ClickLoginButton() {
    if (!keptAccount_) {
        CanvasController::Of(*this).PushNextBodyUI("LoginInstagramUI");
        return;
    }
    CanvasController::Of(*this).OpenPopUp("LoadingScreenUI");
    StartRoutine(ResumeAfterDelay(*keptAccount_));
}

host::Routine LoginController::ResumeAfterDelay(std::string username) {
    co_await host::WaitForSeconds(RESUME_DELAY_SECONDS);
    IScreenServices& services = IScreenServices::Of(*this);
    services.StartSignInStep(services.Session().ResumeKeptSession(username));
}

void LoginController::ClickOtherAccountButton() { CanvasController::Of(*this).PushNextBodyUI("LoginInstagramUI"); }

void LoginController::ClickTermUseButton() { CanvasController::Of(*this).PushNextBodyUI("TermsConditionsUI"); }

void LoginController::ClickPrivacyPolicyButton() { CanvasController::Of(*this).PushNextBodyUI("PrivacyPolicyUI"); }

}  // namespace orbilan
