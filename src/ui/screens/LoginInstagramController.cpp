#include "ui/screens/LoginInstagramController.h"

#include <array>

#include "host/templates/ControllerRegistry.h"
#include "host/async/Awaiters.h"
#include "host/scene/Element.h"
#include "host/scene/Image.h"
#include "host/scene/InputField.h"
#include "host/scene/Text.h"
#include "host/scene/TextMeasurer.h"
#include "ui/shell/CanvasController.h"

namespace orbilan {

void LoginInstagramController::Register(host::ControllerRegistry& registry) {
    RegisterNextBody<LoginInstagramController>(registry, "LoginInstagramController")
        .Field("usernameInput", &LoginInstagramController::usernameInput)
        .Field("passwordInput", &LoginInstagramController::passwordInput)
        .Field("groupDataInfo", &LoginInstagramController::groupDataInfo)
        .Field("errorText", &LoginInstagramController::errorText)
        .Method("ClickLoginButton", &LoginInstagramController::ClickLoginButton)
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

}  // namespace

std::string LoginInstagramController::TrimWhitespace(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size() && IsWhitespace(host::Utf8Decode(text, begin))) begin = host::Utf8NextBoundary(text, begin);
    size_t end = text.size();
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
}

void LoginInstagramController::Start() { ShowLogError(""); }

void LoginInstagramController::ShowLogError(const std::string& errorMessage) {
    if (groupDataInfo) groupDataInfo->SetActive(errorMessage.empty());
    if (errorText) errorText->SetText(errorMessage);
}

void LoginInstagramController::ClickLoginButton() {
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

void LoginInstagramController::ShowPassword(host::Image* showPasswordImage) {
    if (!passwordInput) return;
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
