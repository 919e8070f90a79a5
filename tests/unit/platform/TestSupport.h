#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/platform/DataDir.h"
#include "support/TempFolder.h"

namespace host::testing {

// An environment made of the given variables only.
inline EnvLookup FakeEnvironment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const char* name) -> std::optional<std::string> {
        auto found = values.find(name);
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

// A fresh folder per test, removed with everything in it afterwards; with the file names the platform tests
// read.
class TempDir : public orbilan::test::TempFolder {
public:
    std::string File(const std::string& name) const { return (Path() / name).string(); }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Path())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace host::testing
