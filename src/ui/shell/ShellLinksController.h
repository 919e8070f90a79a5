#pragma once

#include <string>

#include "host/scene/Behaviour.h"

namespace orbilan {

// Buttons of simple screens that only open other screens: the template names the screen.
class ShellLinksController : public host::Behaviour {
public:
    void PushNextBodyUI(const std::string& name);
    void OpenPopUp(const std::string& name);
    void LoadBodyUI(const std::string& name);
};

}  // namespace orbilan
