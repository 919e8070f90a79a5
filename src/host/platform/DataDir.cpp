/*
 * Finds, creates and guards the app's data folder. DefaultFolder chooses a path from the command
 * line and the environment without creating anything; the constructor makes a path absolute,
 * creates what is missing and stores it; Join then builds file paths below it, refusing names that
 * IsPlainFileName rejects.
 */
#include "host/platform/DataDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace host {

namespace fs = std::filesystem;

std::optional<std::string> ReadEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    // The copy matters, as getenv's buffer may change with a later setenv. A variable set to
    // nothing yields an empty string, not nullopt.
    return std::string(value);
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The length 3 is explicit because the set contains a NUL; built from the bare literal, the
    // view would end before it and let a NUL through.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

DataDir::DataDir(const std::string& folder) {
    if (folder.empty()) throw std::runtime_error("the data folder is not set");
    std::error_code error;
    fs::path path = fs::absolute(folder, error).lexically_normal();
    if (error) throw std::runtime_error("cannot resolve the data folder '" + folder + "': " + error.message());
    // lexically_normal keeps a trailing separator as an empty last part; Join adds its own.
    if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) path = path.parent_path();

    bool created = fs::create_directories(path, error);
    if (error) throw std::runtime_error("cannot create the data folder '" + path.string() + "': " + error.message());
    if (!fs::is_directory(path)) throw std::runtime_error("the data folder '" + path.string() + "' is not a folder");
    // Lists of accounts are private: a folder we create is for the user only. One that exists is left as set up.
    if (created) fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, error);
    path_ = path.string();
}

std::string DataDir::DefaultFolder(const std::optional<std::string>& flagValue, const EnvLookup& env) {
    auto nonEmpty = [](std::optional<std::string> value) -> std::optional<std::string> {
        if (value && value->empty()) return std::nullopt;
        return value;
    };
    // With an empty flag, no ORBILAN_DATA_DIR, XDG_DATA_HOME "data" and HOME "/home/u", the first
    // three choices fall through and the result is "/home/u/.local/share/orbilan". The first two
    // are used as given, with no "orbilan" appended.
    if (auto flag = nonEmpty(flagValue)) return *flag;
    if (auto overridden = nonEmpty(env("ORBILAN_DATA_DIR"))) return *overridden;
    if (auto xdg = nonEmpty(env("XDG_DATA_HOME")); xdg && fs::path(*xdg).is_absolute()) {
        return (fs::path(*xdg) / "orbilan").string();
    }
    if (auto home = nonEmpty(env("HOME"))) return (fs::path(*home) / ".local" / "share" / "orbilan").string();
    throw std::runtime_error("no data folder: set ORBILAN_DATA_DIR or HOME");
}

std::string DataDir::Join(std::string_view fileName) const {
    if (!IsPlainFileName(fileName)) {
        throw std::invalid_argument("'" + std::string(fileName) + "' is not a plain file name in the data folder");
    }
    return (fs::path(path_) / fileName).string();
}

}  // namespace host
