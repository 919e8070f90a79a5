#pragma once

#include <optional>
#include <string>

#include "session/export/ListExport.h"

namespace host {
class Behaviour;
}

namespace orbilan {

// The export action of a list screen: writes the list as CSV and as JSON into the export folder, named after the
// list and the signed-in account, then shows "ToastUI" with the CSV file's name (or that it failed, logged with the
// reason). Returns the CSV file's path when both were written. Main thread.
std::optional<std::string> ExportFromScreen(host::Behaviour& screen, const ExportTable& table);

}  // namespace orbilan
