#pragma once

namespace host {
class ControllerRegistry;
}

namespace orbilan {

// Every controller and component type the app's templates may name.
void RegisterAppControllers(host::ControllerRegistry& registry);

}  // namespace orbilan
