#pragma once

#include <string>

#include "host/templates/ControllerRegistry.h"

namespace orbilan {

// Registers a stacked screen (a NextBodyBehaviour) with the methods its template's back arrow and animator
// call: ClickBackImage, AnimEndOpen, AnimStartClose, AnimEndClose. Add the screen's own fields and methods to
// the builder it returns.
template <class T>
host::ControllerBuilder<T> RegisterNextBody(host::ControllerRegistry& registry, const std::string& name) {
    auto builder = registry.Register<T>(name);
    builder.Method("ClickBackImage", &T::ClickBackImage)
        .Method("AnimEndOpen", &T::AnimEndOpen)
        .Method("AnimStartClose", &T::AnimStartClose)
        .Method("AnimEndClose", &T::AnimEndClose);
    return builder;
}

// Makes the shell's and the sign-in and settings screens' controllers known to the templates by their names.
void RegisterShellControllers(host::ControllerRegistry& registry);

}  // namespace orbilan
