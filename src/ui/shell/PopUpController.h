#pragma once

#include <string>

#include "host/scene/Behaviour.h"
#include "ui/shell/BackKeyHandler.h"
#include "ui/shell/CanvasController.h"

namespace host {
class ControllerRegistry;
}

namespace orbilan {

// Base of pop-ups: the back key and the close button close the current pop-up.
class PopUpController : public host::Behaviour, public IBackKeyHandler {
public:
    static void Register(host::ControllerRegistry& registry);
    void ClickClose();
    void OnBackKey() override { ClickClose(); }
};

// The error pop-up; the app puts its message into the pop-up's first text element.
class ErrorUIController : public PopUpController {
public:
    static void Register(host::ControllerRegistry& registry);
    void SetData(const std::string& textError);
    // Takes the session's error text while it is the current pop-up.
    void Awake() override;

private:
    ShellListener errorTexts_;
};

// The story-viewers explanation: closed by its button only, the back key leaves it open.
class AboutViewersController : public host::Behaviour {
public:
    static void Register(host::ControllerRegistry& registry);
    void ClosePopUp();
};

}  // namespace orbilan
