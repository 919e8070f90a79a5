/*
 * Fills one registry by passing it to the shell, localization and dashboard registration functions
 * in turn, adding nothing itself.
 */
#include "ui/AppControllers.h"

#include "ui/dashboard/DashboardControllers.h"
#include "ui/localization/LocalizationRegistry.h"
#include "ui/shell/ShellRegistry.h"

namespace orbilan {

void RegisterAppControllers(host::ControllerRegistry& registry) {
    RegisterShellControllers(registry);
    RegisterLocalizationTypes(registry);
    RegisterDashboardControllers(registry);
}

}  // namespace orbilan
