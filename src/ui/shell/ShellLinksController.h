#pragma once

#include <string>

#include "host/scene/Behaviour.h"

namespace host {
class ControllerRegistry;
}

namespace orbilan {

// Buttons of simple screens that only open other screens: the template names the screen.
class ShellLinksController : public host::Behaviour {
public:
    static void Register(host::ControllerRegistry& registry);
    void PushNextBodyUI(const std::string& name);
    void OpenPopUp(const std::string& name);
    void LoadBodyUI(const std::string& name);
};

}  // namespace orbilan
