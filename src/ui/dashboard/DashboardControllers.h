#pragma once

namespace host {
class ControllerRegistry;
}

namespace orbilan {

// The dashboard's controller types as its template names them: AnalysisController and ListItemButton.
void RegisterDashboardControllers(host::ControllerRegistry& registry);

}  // namespace orbilan
