#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/scene/Geometry.h"
#include "session/SessionShell.h"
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
    // The later steps of a sign-in: the code field with its prompt, the button's label, and the block of links
    // that ask for a code (a new one by text message, or one by e-mail or SMS for a confirmation).
    host::InputField* codeInput = nullptr;
    host::Text* promptText = nullptr;
    host::Text* loginButtonLabel = nullptr;
    host::Element* groupSteps = nullptr;
    host::Element* resendButton = nullptr;
    host::Element* sendEmailButton = nullptr;
    host::Element* sendSmsButton = nullptr;

    // What the form asks for.
    enum class Mode { Password, Code, ConfirmationOffer };
    Mode CurrentMode() const { return mode_; }
    // Shows the session's step; called for the form on top when the session waits for the user.
    void ShowSignInStep(const SignInStep& step);
    void ClickResendButton();
    void ClickSendEmailButton();
    void ClickSendSmsButton();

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
    host::Routine AfterDelay(std::function<host::Task<void>()> step);
    void StartStep(std::function<host::Task<void>()> step);
    void ShowMode(Mode mode);
    std::string Localize(std::string_view key) const;
    ShellListener logErrors_;
    BasicShellListener<const SignInStep&> signInSteps_;
    Mode mode_ = Mode::Password;
    // Shown when the form starts: a step that opened the form came before its start.
    std::string startMessage_;
    // The form signed in again because the two-factor attempt expired; the next code step says so.
    bool restartedAfterExpiry_ = false;
    bool started_ = false;
};

}  // namespace orbilan
