#pragma once

#include "host/scene/Behaviour.h"
#include "ui/shell/BackKeyHandler.h"

namespace host {
class ControllerRegistry;
}

namespace orbilan {

// The loading pop-up. Back cancels what was loading: the top stacked screen (if any) is popped at once and
// the pop-up closed. The operation itself runs on; screens that continue after it check they still exist.
class LoadingScreenController : public host::Behaviour, public IBackKeyHandler {
public:
    static void Register(host::ControllerRegistry& registry);
    void OnBackKey() override;
};

}  // namespace orbilan
