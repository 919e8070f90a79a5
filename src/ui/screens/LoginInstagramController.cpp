#include "ui/screens/LoginInstagramController.h"

#include <array>

#include "host/templates/ControllerRegistry.h"
#include "host/async/Awaiters.h"
#include "host/scene/Element.h"
#include "host/scene/Image.h"
#include "host/scene/InputField.h"
#include "host/scene/Text.h"
#include "host/scene/TextMeasurer.h"
#include "session/InstagramController.h"
#include "ui/localization/LocalizedText.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/ScreenServices.h"

namespace orbilan {

void LoginInstagramController::Register(host::ControllerRegistry& registry) {
    RegisterNextBody<LoginInstagramController>(registry, "LoginInstagramController")
        .Field("usernameInput", &LoginInstagramController::usernameInput)
        .Field("passwordInput", &LoginInstagramController::passwordInput)
        .Field("groupDataInfo", &LoginInstagramController::groupDataInfo)
        .Field("errorText", &LoginInstagramController::errorText)
        .Field("codeInput", &LoginInstagramController::codeInput)
        .Field("promptText", &LoginInstagramController::promptText)
        .Field("loginButtonLabel", &LoginInstagramController::loginButtonLabel)
        .Field("groupSteps", &LoginInstagramController::groupSteps)
        .Field("resendButton", &LoginInstagramController::resendButton)
        .Field("sendEmailButton", &LoginInstagramController::sendEmailButton)
        .Field("sendSmsButton", &LoginInstagramController::sendSmsButton)
        .Method("ClickLoginButton", &LoginInstagramController::ClickLoginButton)
        .Method("ClickResendButton", &LoginInstagramController::ClickResendButton)
        .Method("ClickSendEmailButton", &LoginInstagramController::ClickSendEmailButton)
        .Method("ClickSendSmsButton", &LoginInstagramController::ClickSendSmsButton)
        .Method("ShowPassword", &LoginInstagramController::ShowPasswordAt);
}

namespace {

bool IsWhitespace(char32_t c) {
    static constexpr std::array<char32_t, 20> UNICODE_SPACES = {
        0x0085, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
        0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return true;
    for (char32_t s : UNICODE_SPACES)
        if (c == s) return true;
    return false;
}

// The text of a label that the controller words itself: its template key is only the default.
void SetLabel(host::Text* label, const std::string& text) {
    if (!label) return;
    if (auto* localized = label->GetElement().GetComponent<LocalizedText>()) localized->SetEnabled(false);
    label->SetText(text);
}

void SetLabel(host::Element* button, const std::string& text) {
    host::Element* label = button ? button->Find("Label") : nullptr;
    SetLabel(label ? label->GetComponent<host::Text>() : nullptr, text);
}

std::string Filled(std::string text, std::string_view placeholder, std::string_view value) {
    const size_t at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), value);
    return text;
}

}  // namespace

// Offsets are in bytes but move by whole UTF-8 characters. For a space, "a" and U+3000 (5 bytes),
// begin becomes 1 and end goes from 5 to 2, which leaves "a".
std::string LoginInstagramController::TrimWhitespace(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size() && IsWhitespace(host::Utf8Decode(text, begin))) begin = host::Utf8NextBoundary(text, begin);
    size_t end = text.size();
    // For text made only of white space begin has reached the end, so this loop is skipped and the
    // result is "".
    while (end > begin) {
        const size_t previous = host::Utf8PreviousBoundary(text, end);
        if (!IsWhitespace(host::Utf8Decode(text, previous))) break;
        end = previous;
    }
    return std::string(text.substr(begin, end - begin));
}

void LoginInstagramController::Awake() {
    // The session's sign-in message is for the form on top of the stack.
    logErrors_.Listen(*this, CanvasController::Of(*this).onLogError, [this](const std::string& message) {
        if (CanvasController::Of(*this).GetCurrentNextBodyUI() == &GetElement()) ShowLogError(message);
    });
    signInSteps_.Listen(*this, CanvasController::Of(*this).onSignInStep, [this](const SignInStep& step) {
        if (CanvasController::Of(*this).GetCurrentNextBodyUI() == &GetElement()) ShowSignInStep(step);
    });
}

void LoginInstagramController::Start() {
    started_ = true;
    ShowLogError(startMessage_);
    startMessage_.clear();
}

std::string LoginInstagramController::Localize(std::string_view key) const {
    return CanvasController::Of(*this).Localize(key);
}

void LoginInstagramController::ShowMode(Mode mode) {
    mode_ = mode;
    const bool password = mode == Mode::Password;
    for (host::InputField* field : {usernameInput, passwordInput}) {
        if (field) field->GetElement().SetActive(password);
    }
    if (codeInput) codeInput->GetElement().SetActive(mode == Mode::Code);
    if (promptText) promptText->GetElement().SetActive(!password);
    if (groupSteps) groupSteps->SetActive(!password);
    if (groupDataInfo && !password) groupDataInfo->SetActive(false);
    SetLabel(loginButtonLabel, Localize(mode == Mode::Code ? "LOGININSTAGRAM_UI.CONFIRM_BUTTON"
                                                           : "LOGININSTAGRAM_UI.LOGIN_BUTTON"));
}

void LoginInstagramController::ShowSignInStep(const SignInStep& step) {
    std::string message = step.message;
    // A refused code stays in the field to be corrected; a new step starts empty.
    const bool codeRefused = !step.message.empty();
    auto showLinks = [&](bool resend, const std::optional<std::string>& email, const std::optional<std::string>& phone) {
        if (resendButton) resendButton->SetActive(resend);
        if (sendEmailButton) sendEmailButton->SetActive(email.has_value());
        if (sendSmsButton) sendSmsButton->SetActive(phone.has_value());
        if (email) SetLabel(sendEmailButton, Filled(Localize("LOGININSTAGRAM_UI.SEND_EMAIL"), "{contact}", *email));
        if (phone) SetLabel(sendSmsButton, Filled(Localize("LOGININSTAGRAM_UI.SEND_SMS"), "{contact}", *phone));
    };
    switch (step.kind) {
        case SignInStep::Kind::TwoFactorCode: {
            ShowMode(Mode::Code);
            const bool bySms = step.twoFactor && step.twoFactor->sms;
            const std::string ending = step.twoFactor ? step.twoFactor->phoneEnding : std::string();
            if (promptText) {
                promptText->SetText(bySms && !ending.empty()
                                        ? Filled(Localize("LOGININSTAGRAM_UI.CODE_SMS"), "{digits}", ending)
                                        : Localize("LOGININSTAGRAM_UI.CODE_APP"));
            }
            showLinks(step.twoFactor && step.twoFactor->CanResend(), std::nullopt, std::nullopt);
            if (restartedAfterExpiry_ && message.empty()) message = Localize("LOGININSTAGRAM_UI.ATTEMPT_EXPIRED");
            restartedAfterExpiry_ = false;
            break;
        }
        case SignInStep::Kind::ConfirmationCode: {
            ShowMode(Mode::Code);
            const std::string sentTo = step.confirmation ? step.confirmation->sentTo : std::string();
            if (promptText) promptText->SetText(Filled(Localize("LOGININSTAGRAM_UI.CODE_SENT_TO"), "{contact}", sentTo));
            showLinks(false, std::nullopt, std::nullopt);
            break;
        }
        case SignInStep::Kind::ConfirmationOffer: {
            ShowMode(Mode::ConfirmationOffer);
            // What to do goes in the prompt; the error line stays for what went wrong.
            if (promptText) promptText->SetText(message);
            message.clear();
            showLinks(false, step.confirmation ? step.confirmation->email : std::nullopt,
                      step.confirmation ? step.confirmation->phone : std::nullopt);
            break;
        }
        case SignInStep::Kind::StartAgain:
            ShowMode(Mode::Password);
            restartedAfterExpiry_ = true;
            ClickLoginButton();
            return;
        case SignInStep::Kind::SessionEnded:
            ShowMode(Mode::Password);
            if (usernameInput) usernameInput->SetText(step.username);
            if (passwordInput) passwordInput->SetText("");
            message = Localize("LOGININSTAGRAM_UI.SESSION_ENDED");
            break;
    }
    if (codeInput && mode_ == Mode::Code && !codeRefused) codeInput->SetText("");
    if (!started_) {
        startMessage_ = message;
        return;
    }
    ShowLogError(message);
    // The explanatory block is about the password; the steps block stands in its place.
    if (groupDataInfo && mode_ != Mode::Password) groupDataInfo->SetActive(false);
}

void LoginInstagramController::ShowLogError(const std::string& errorMessage) {
    if (groupDataInfo) groupDataInfo->SetActive(errorMessage.empty());
    if (errorText) errorText->SetText(errorMessage);
}

void LoginInstagramController::ClickLoginButton() {
    if (mode_ == Mode::Code) {
        if (!codeInput) return;
        std::string code = TrimWhitespace(codeInput->GetText());
        codeInput->SetText(code);
        if (code.empty()) return;
        StartStep([this, code] { return IScreenServices::Of(*this).Session().SubmitSignInCode(code); });
        return;
    }
    // After a confirmation in the service's app the same name and password sign in.
    if (mode_ == Mode::ConfirmationOffer) ShowMode(Mode::Password);
    if (!usernameInput || !passwordInput) return;
    usernameInput->SetText(TrimWhitespace(usernameInput->GetText()));
    passwordInput->SetText(TrimWhitespace(passwordInput->GetText()));
    if (usernameInput->GetText().empty() || passwordInput->GetText().empty()) return;
    CanvasController::Of(*this).OpenPopUp("LoadingScreenUI");
    StartRoutine(LogInAfterDelay());
}

host::Routine LoginInstagramController::LogInAfterDelay() {
    co_await host::WaitForSeconds(LOGIN_DELAY_SECONDS);
    IScreenServices::Of(*this).LogIn(usernameInput->GetText(), passwordInput->GetText());
}

void LoginInstagramController::ClickResendButton() {
    StartStep([this] { return IScreenServices::Of(*this).Session().ResendSignInCode(); });
}

void LoginInstagramController::ClickSendEmailButton() {
    StartStep([this] { return IScreenServices::Of(*this).Session().RequestConfirmationCode(ConfirmationChannel::Email); });
}

void LoginInstagramController::ClickSendSmsButton() {
    StartStep([this] { return IScreenServices::Of(*this).Session().RequestConfirmationCode(ConfirmationChannel::Sms); });
}

void LoginInstagramController::StartStep(std::function<host::Task<void>()> step) {
    CanvasController::Of(*this).OpenPopUp("LoadingScreenUI");
    StartRoutine(AfterDelay(std::move(step)));
}

host::Routine LoginInstagramController::AfterDelay(std::function<host::Task<void>()> step) {
    co_await host::WaitForSeconds(LOGIN_DELAY_SECONDS);
    IScreenServices::Of(*this).StartSignInStep(step());
}

void LoginInstagramController::ShowPassword(host::Image* showPasswordImage) {
    if (!passwordInput) return;
    // Read before the switch, so it describes the old state; the eye's colour below is chosen for
    // the new one.
    const bool masked = passwordInput->contentType == host::ContentType::Password;
    // SetContentType redraws the field's text at once.
    passwordInput->SetContentType(masked ? host::ContentType::Standard : host::ContentType::Password);
    if (showPasswordImage) showPasswordImage->color = masked ? EYE_SHOWN : EYE_MASKED;
}

void LoginInstagramController::ShowPasswordAt(const std::string& showPasswordImagePath) {
    host::Element* e = GetElement().Find(showPasswordImagePath);
    ShowPassword(e ? e->GetComponent<host::Image>() : nullptr);
}

}  // namespace orbilan
