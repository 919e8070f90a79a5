/*
 * Resolves user folders from environment variables, read through the caller's lookup, and from the
 * desktop's user-dirs.dirs text. DefaultDocumentsFolder goes through XdgUserDir, which turns to
 * FromUserDirsFile only when the variable itself gives no absolute path and HOME is set. Nothing
 * is cached, and no folder is created or checked for existence.
 */
#include "host/platform/UserDirs.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "host/platform/Files.h"

namespace host {
namespace {

namespace fs = std::filesystem;

bool IsSet(const std::optional<std::string>& value) { return value && !value->empty(); }

// The entry of user-dirs.dirs, written by xdg-user-dirs-update as KEY="$HOME/Folder".
std::optional<std::string> FromUserDirsFile(std::string_view key, const EnvLookup& env, const std::string& home) {
    std::string configHome = home + "/.config";
    if (auto xdg = env("XDG_CONFIG_HOME"); IsSet(xdg) && fs::path(*xdg).is_absolute()) configHome = *xdg;
    std::optional<std::string> text;
    try {
        text = ReadTextFile(configHome + "/user-dirs.dirs");
    } catch (const std::system_error&) {
        // A read error counts as no entry, so the caller can go on to its next fallback.
        return std::nullopt;
    }
    if (!text) return std::nullopt;
    const std::string prefix = std::string(key) + "=\"";
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        std::string_view line(text->data() + start, end - start);
        start = end + 1;
        // The size test asks for a closing quote besides the opening one: a line that is just
        // KEY=" passes both other tests but holds no value.
        if (!line.starts_with(prefix) || !line.ends_with('"') || line.size() < prefix.size() + 1) continue;
        std::string value(line.substr(prefix.size(), line.size() - prefix.size() - 1));
        // Five characters are the length of $HOME: with home /home/u, "$HOME/Docs" becomes
        // /home/u/Docs.
        if (value.starts_with("$HOME")) value = home + value.substr(5);
        // A relative value is passed over and the search goes on, so the first absolute entry
        // wins.
        if (fs::path(value).is_absolute()) return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> XdgUserDir(std::string_view key, const EnvLookup& env) {
    const std::string name(key);
    if (auto direct = env(name.c_str()); IsSet(direct) && fs::path(*direct).is_absolute()) return *direct;
    auto home = env("HOME");
    if (!IsSet(home)) return std::nullopt;
    return FromUserDirsFile(key, env, *home);
}

std::string DefaultDocumentsFolder(const EnvLookup& env) {
    if (auto overridden = env("ORBILAN_DOCUMENTS_DIR"); IsSet(overridden)) return *overridden;
    if (auto xdg = XdgUserDir("XDG_DOCUMENTS_DIR", env)) return *xdg;
    auto home = env("HOME");
    if (!IsSet(home)) throw std::runtime_error("no documents folder: set ORBILAN_DOCUMENTS_DIR or HOME");
    return *home + "/Documents";
}

}  // namespace host
