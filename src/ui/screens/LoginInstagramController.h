#pragma once

#include <string>
#include <string_view>

#include "host/scene/Geometry.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/NextBodyBehaviour.h"

namespace host {
class Element;
class Image;
class InputField;
class Text;
}  // namespace host

namespace host {
class ControllerRegistry;
}

namespace orbilan {

// The sign-in form stacked over "LoginUI". The password stays in its field and in the call that signs in:
// it is never logged or kept anywhere else.
class LoginInstagramController : public NextBodyBehaviour {
public:
    static void Register(host::ControllerRegistry& registry);
    // The eye button's colours: the accent while the password is shown, grey while it is masked.
    static constexpr host::Color EYE_SHOWN{0.1019f, 0.0313f, 0.5725f, 1.0f};
    static constexpr host::Color EYE_MASKED{0.5f, 0.5f, 0.5f, 1.0f};
    // Long enough for the loading pop-up to be drawn before the sign-in starts.
    static constexpr double LOGIN_DELAY_SECONDS = 0.1;

    host::InputField* usernameInput = nullptr;
    host::InputField* passwordInput = nullptr;
    host::Element* groupDataInfo = nullptr;
    host::Text* errorText = nullptr;

    // An empty message shows the explanatory block; any other hides it and shows the message.
    void ShowLogError(const std::string& errorMessage);
    void ClickLoginButton();
    void ShowPassword(host::Image* showPasswordImage);
    // The template passes the eye image's path below this screen.
    void ShowPasswordAt(const std::string& showPasswordImagePath);

    // Leading and trailing white space removed: ASCII and the Unicode spaces phone keyboards insert.
    static std::string TrimWhitespace(std::string_view text);

    void Awake() override;
    void Start() override;

private:
    host::Routine LogInAfterDelay();
    ShellListener logErrors_;
};

}  // namespace orbilan
