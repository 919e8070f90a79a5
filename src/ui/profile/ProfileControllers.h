#pragma once

namespace host {
class ControllerRegistry;
}

namespace orbilan {

// The profile screens, the post pop-up and the post items.
void RegisterProfileControllers(host::ControllerRegistry& registry);

}  // namespace orbilan
