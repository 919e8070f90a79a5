#pragma once

namespace host {
class ControllerRegistry;
}

namespace orbilan {

// Makes the shell's and the sign-in and settings screens' controllers known to the templates by their names.
void RegisterShellControllers(host::ControllerRegistry& registry);

}  // namespace orbilan
