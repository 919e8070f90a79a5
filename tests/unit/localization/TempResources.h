/*
 * Creates a uniquely named directory with a Localization folder in it and deletes the whole tree
 * on destruction, so tests can write their own language files.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace orbilan::testing {

// A resource root of its own, removed afterwards, where a test writes the localization tables it needs.
class TempResources {
public:
    TempResources() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orbilan-loc-XXXXXX").string();
        // Fills in the X characters of pattern in place, so root_ is taken from it only
        // afterwards.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        std::filesystem::create_directories(root_ / "Localization");
    }
    ~TempResources() {
        std::error_code ignored;
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::filesystem::remove_all(root_, ignored);
    }
    // A copy would delete the directory while the other object still uses it.
    TempResources(const TempResources&) = delete;
    TempResources& operator=(const TempResources&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::string RootText() const { return root_.string(); }
    void WriteTable(const std::string& code, const std::string& text) const {
        // Replaces an existing table of the same code.
        std::ofstream(root_ / "Localization" / (code + ".json"), std::ios::binary) << text;
    }

private:
    std::filesystem::path root_;
};

}  // namespace orbilan::testing
