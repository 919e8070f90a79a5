#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/TempFolder.h"

namespace orbilan::testing {

// A resource root of its own, removed afterwards, where a test writes the localization tables it needs.
class TempResources {
public:
    TempResources() { std::filesystem::create_directories(folder_ / "Localization"); }

    const std::filesystem::path& Root() const { return folder_.Path(); }
    std::string RootText() const { return Root().string(); }
    void WriteTable(const std::string& code, const std::string& text) const {
        folder_.Write(std::filesystem::path("Localization") / (code + ".json"), text);
    }

private:
    test::TempFolder folder_{"orbilan-loc"};
};

}  // namespace orbilan::testing
