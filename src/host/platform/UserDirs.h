#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/platform/DataDir.h"

namespace host {

// One of the desktop's user folders as XDG names it ("XDG_PICTURES_DIR", "XDG_DOCUMENTS_DIR"): the variable
// itself when set to an absolute path, else its entry in $XDG_CONFIG_HOME/user-dirs.dirs (or ~/.config's), with
// $HOME expanded. Nothing when neither says.
std::optional<std::string> XdgUserDir(std::string_view key, const EnvLookup& env = ReadEnvironment);

// Where exported files go: ORBILAN_DOCUMENTS_DIR, then the desktop's documents folder (XDG_DOCUMENTS_DIR or its
// user-dirs.dirs entry), then $HOME/Documents. Throws std::runtime_error when none can be found.
std::string DefaultDocumentsFolder(const EnvLookup& env = ReadEnvironment);

}  // namespace host
