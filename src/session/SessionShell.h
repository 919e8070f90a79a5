#pragma once

#include <optional>
#include <string>

#include "service/models/SignInSteps.h"

namespace orbilan {

// What the session needs of the screens. The session layer sits below the screens, so it talks to them only
// through these interfaces; the screen shell and the localization implement them. Main thread only.

// The dashboard's fixed loading indicator.
class ILoadingIndicator {
public:
    virtual ~ILoadingIndicator() = default;
    virtual void SetActive(bool active) = 0;
    virtual void InitSteps() = 0;
    virtual void ToNextStep() = 0;
    virtual int GetStep() const = 0;
    // Shows or hides the indicator's element as a whole.
    virtual void Show(bool shown) = 0;
    virtual bool IsShown() const = 0;
    // A line in place of the progress while the run waits (the service asked it to); empty: the progress again.
    virtual void ShowNotice(const std::string& text) = 0;
};

class ILocalizer {
public:
    virtual ~ILocalizer() = default;
    virtual std::string GetLocalizedValue(const std::string& key) = 0;
};

// A sign-in that waits for the user before it can go on.
struct SignInStep {
    enum class Kind {
        TwoFactorCode,      // a two-factor code (twoFactor says where it comes from)
        ConfirmationOffer,  // a confirmation that can send a code (confirmation says where to)
        ConfirmationCode,   // the code the confirmation sent
        StartAgain,         // the two-factor attempt expired: sign in again with the same name and password
        SessionEnded,       // a kept session the service no longer takes: the form, with the name filled in
    };
    Kind kind = Kind::TwoFactorCode;
    std::optional<TwoFactorInfo> twoFactor;
    std::optional<ConfirmationInfo> confirmation;
    std::string username;
    std::string message;  // localized; shown with the step (a refused code), empty for none
};

class ISessionShell {
public:
    virtual ~ISessionShell() = default;
    virtual void LoadBodyUI(const std::string& name) = 0;
    virtual void PopNextBodyUI() = 0;
    virtual int NextBodiesCount() const = 0;
    virtual void OpenPopUp(const std::string& name) = 0;
    virtual void ClosePopUp() = 0;
    virtual void ShowFooter(bool shown) = 0;
    // ShowLogError on the sign-in form when it is the top stacked screen; nothing otherwise.
    virtual void ShowLogError(const std::string& message) = 0;
    // Shows the step on the sign-in form, opening the form first when it is not the top stacked screen.
    virtual void ShowSignInStep(const SignInStep& step) = 0;
    // SetData on the current pop-up when it is an error pop-up; nothing otherwise.
    virtual void SetErrorPopUpText(const std::string& text) = 0;
    virtual ILoadingIndicator& LoadingFixed() = 0;
};

}  // namespace orbilan
