#pragma once

#include <string>

#include "host/templates/ControllerRegistry.h"
#include "ui/shell/NextBodyBehaviour.h"

namespace orbilan {

// Makes the shell's and the sign-in and settings screens' controllers known to the templates by their names.
void RegisterShellControllers(host::ControllerRegistry& registry);

}  // namespace orbilan
