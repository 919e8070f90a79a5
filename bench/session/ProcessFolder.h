#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace orbilan::bench {

// A folder of this process under the temporary directory, removed with everything in it. Set TMPDIR to measure
// on another disk.
class ProcessFolder {
public:
    explicit ProcessFolder(const std::string& prefix) {
        path_ = (std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(path_);
    }
    ~ProcessFolder() { std::filesystem::remove_all(path_); }
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace orbilan::bench
