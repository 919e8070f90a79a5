#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// Reads one environment variable; replaceable so tests need not touch the process environment.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> ReadEnvironment(const char* name);

// The app's private data folder. It exists (created readable by the user only) once the object exists.
class DataDir {
public:
    // Uses the folder as given (made absolute). Throws std::runtime_error when it cannot be created or is no folder.
    explicit DataDir(const std::string& folder);

    // The folder by precedence: the command-line value, ORBILAN_DATA_DIR, $XDG_DATA_HOME/orbilan,
    // $HOME/.local/share/orbilan. Empty values count as absent; a relative XDG_DATA_HOME is ignored, as the
    // XDG rules say.
    static std::string DefaultFolder(const std::optional<std::string>& flagValue, const EnvLookup& env = ReadEnvironment);

    const std::string& Path() const { return path_; }

    // The path of a file directly inside the folder. A name that is empty, ".", "..", or holds a path separator
    // or a NUL could point elsewhere and throws std::invalid_argument.
    std::string Join(std::string_view fileName) const;

private:
    std::string path_;
};

// Whether a name is a plain file name that stays in the folder it is joined to (see DataDir::Join).
bool IsPlainFileName(std::string_view name);

}  // namespace host
