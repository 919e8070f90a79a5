/*
 * Writes a screen's list to two files and tells the user how it went. BindExportButton hides the
 * button and hangs a handler on it; a tap takes a fresh ExportTable from the screen's snapshot and
 * hands it to ExportFromScreen, which writes both formats and reports either outcome through
 * ShowToast. RowOf builds the account rows for such tables.
 */
#include "ui/util/ExportAction.h"

#include <chrono>
#include <exception>
#include <filesystem>

#include "host/platform/Log.h"
#include "host/scene/Behaviour.h"
#include "host/scene/Button.h"
#include "host/scene/Element.h"
#include "host/scene/Text.h"
#include "session/InstagramController.h"
#include "ui/localization/LocalizationManager.h"
#include "ui/localization/LocalizedText.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/ScreenServices.h"

namespace orbilan {
namespace {

constexpr const char* TOAST_UI = "ToastUI";

void ShowToast(host::Behaviour& screen, const std::string& text) {
    CanvasController& canvas = CanvasController::Of(screen);
    canvas.OpenPopUp(TOAST_UI);
    host::Element* toast = canvas.GetCurrentPopUp();
    host::Element* label = toast ? toast->Find("Toast/Text") : nullptr;
    // A missing toast or label ends the message here, and the export's result stands regardless.
    if (!label) return;
    // The toast's own text is a fixed key; this one is made here.
    if (auto* localized = label->GetComponent<LocalizedText>()) localized->SetEnabled(false);
    if (auto* t = label->GetComponent<host::Text>()) t->SetText(text);
}

}  // namespace

std::optional<std::string> ExportFromScreen(host::Behaviour& screen, const ExportTable& table) {
    IScreenServices& services = IScreenServices::Of(screen);
    InstagramController& session = services.Session();
    // Username first, then the numeric id, and an empty string when the session has no user.
    const std::string account =
        session.myUser ? session.myUser->Username.value_or(std::to_string(session.myUser->Id)) : std::string();
    try {
        const std::string folder = services.ExportFolder();
        const auto now = services.Clock().Now();
        // Both files get the same account and the same moment. A throw from the JSON write still
        // lands in the catch, so the CSV can be on disk although nullopt is returned.
        const std::string csv = WriteExport(folder, table, ExportFormat::Csv, account, now);
        WriteExport(folder, table, ExportFormat::Json, account, now);
        services.Log().Info("Exported " + table.listName + " to " + csv);
        ShowToast(screen, services.Localization().GetLocalizedValue("EXPORT_UI.SAVED") + " " +
                              std::filesystem::path(csv).filename().string());
        return csv;
    } catch (const std::exception& e) {
        services.Log().Error("Cannot export " + table.listName + ": " + e.what());
        ShowToast(screen, services.Localization().GetLocalizedValue("EXPORT_UI.FAILED"));
        return std::nullopt;
    }
}

host::Element* BindExportButton(host::Behaviour& screen, const std::string& path, std::function<ExportTable()> snapshot) {
    host::Element* element = screen.GetElement().Find(path);
    if (!element) return nullptr;
    element->SetActive(false);
    // The button is part of the screen and goes with it.
    if (auto* button = element->GetComponent<host::Button>()) {
        button->onClick.AddListener([&screen, snapshot = std::move(snapshot)] { ExportFromScreen(screen, snapshot()); });
    }
    return element;
}

ExportRow RowOf(const UserItemData& entry) {
    // Calls the overload for the account itself, so entry.follower must be set.
    ExportRow row = RowOf(*entry.follower);
    if (entry.fullName && !row.fullName) row.fullName = entry.fullName;
    return row;
}

}  // namespace orbilan
