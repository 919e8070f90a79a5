#pragma once

#include <optional>
#include <string>

#include "host/scene/Behaviour.h"
#include "ui/shell/BackKeyHandler.h"

namespace host {
class ControllerRegistry;
class Element;
class Text;
}  // namespace host

namespace orbilan {

// The sign-in body: the app's welcome with the sign-in, terms and privacy buttons. No footer, no loading
// indicator while it is shown; back quits the app. With a kept session its button signs in with it at once
// ("Sign in as NAME") and a link opens the form for another account.
class LoginController : public host::Behaviour, public IBackKeyHandler {
public:
    static void Register(host::ControllerRegistry& registry);
    // Long enough for the loading pop-up to be drawn before the sign-in starts, as on the form.
    static constexpr double RESUME_DELAY_SECONDS = 0.1;

    host::Text* loginButtonLabel = nullptr;
    host::Element* otherAccountButton = nullptr;
    host::Element* agreementText = nullptr;

    void ClickLoginButton();
    void ClickOtherAccountButton();
    void ClickTermUseButton();
    void ClickPrivacyPolicyButton();

    // The account whose kept session the button signs in with, as found when the screen started.
    const std::optional<std::string>& KeptAccount() const { return keptAccount_; }

    void OnBackKey() override;
    void Start() override;

private:
    host::Routine ResumeAfterDelay(std::string username);
    std::optional<std::string> keptAccount_;
};

}  // namespace orbilan
