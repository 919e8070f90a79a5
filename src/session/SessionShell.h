#pragma once

#include <string>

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
};

class ILocalizer {
public:
    virtual ~ILocalizer() = default;
    virtual std::string GetLocalizedValue(const std::string& key) = 0;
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
    // SetData on the current pop-up when it is an error pop-up; nothing otherwise.
    virtual void SetErrorPopUpText(const std::string& text) = 0;
    virtual ILoadingIndicator& LoadingFixed() = 0;
};

}  // namespace orbilan
