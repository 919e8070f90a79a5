#pragma once

#include "host/scene/Behaviour.h"
#include "ui/shell/BackKeyHandler.h"

namespace host {
class ControllerRegistry;
}

namespace orbilan {

// The sign-in body: the app's welcome with the sign-in, terms and privacy buttons. No footer, no loading
// indicator while it is shown; back quits the app.
class LoginController : public host::Behaviour, public IBackKeyHandler {
public:
    static void Register(host::ControllerRegistry& registry);
    void ClickLoginButton();
    void ClickTermUseButton();
    void ClickPrivacyPolicyButton();

    void OnBackKey() override;
    void Start() override;
};

}  // namespace orbilan
