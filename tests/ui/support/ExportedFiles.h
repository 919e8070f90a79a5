#pragma once

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/platform/Files.h"
#include "host/scene/Element.h"
#include "host/scene/Text.h"
#include "ui/shell/CanvasController.h"

namespace orbilan::test {

// What one tap of a screen's export button wrote, read back.
struct ExportedFiles {
    std::filesystem::path csv, json;
    std::vector<std::string> csvLines;  // without their CRLF
    nlohmann::json doc;
};

// The folder holds exactly one export (a CSV and a JSON file); anything else throws.
inline ExportedFiles TheExportIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::exists(folder)) {
        for (const auto& e : std::filesystem::directory_iterator(folder)) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    if (files.size() != 2 || files[0].extension() != ".csv" || files[1].extension() != ".json" ||
        files[0].stem() != files[1].stem()) {
        throw std::runtime_error("the export folder does not hold one CSV and one JSON file of the same name");
    }
    ExportedFiles out{files[0], files[1], {}, {}};
    std::istringstream csv(host::ReadTextFile(out.csv.string()).value());
    for (std::string line; std::getline(csv, line);) {
        if (!line.ends_with('\r')) throw std::runtime_error("a CSV line without CRLF: " + line);
        out.csvLines.push_back(line.substr(0, line.size() - 1));
    }
    out.doc = nlohmann::json::parse(host::ReadTextFile(out.json.string()).value());
    return out;
}

// The text of the pop-up shown, "" when it has none.
inline std::string ToastText(CanvasController& canvas) {
    host::Element* popUp = canvas.GetCurrentPopUp();
    host::Element* text = popUp ? popUp->Find("Toast/Text") : nullptr;
    auto* t = text ? text->GetComponent<host::Text>() : nullptr;
    return t ? t->GetText() : std::string();
}

}  // namespace orbilan::test
