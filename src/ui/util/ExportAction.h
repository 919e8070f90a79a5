#pragma once

#include <functional>
#include <optional>
#include <string>

#include "session/export/ListExport.h"
#include "ui/items/UserItemData.h"

namespace host {
class Behaviour;
class Element;
}  // namespace host

namespace orbilan {

// The export action of a list screen: writes the list as CSV and as JSON into the export folder, named after the
// list and the signed-in account, then shows "ToastUI" with the CSV file's name (or that it failed, logged with the
// reason). Returns the CSV file's path when both were written. Main thread.
std::optional<std::string> ExportFromScreen(host::Behaviour& screen, const ExportTable& table);

// Wires the screen's export button (the element at `path` below the screen, when its template has one): a tap
// exports what `snapshot` makes of the screen's list at that moment. Returns the button, for the screen to hide
// while its list is empty; the button starts hidden.
host::Element* BindExportButton(host::Behaviour& screen, const std::string& path, std::function<ExportTable()> snapshot);

// A row's account as exported: its full name is the one the row resolved when the account came without one.
ExportRow RowOf(const UserItemData& entry);

}  // namespace orbilan
