#pragma once

#include <ostream>
#include <span>
#include <string>

#include "host/platform/DataDir.h"

namespace orbilan {

// orbilan history NAME [--data-dir DIR] [--format text|csv|json]
//   prints what happened between the account NAME (or id) and each signed-in account of the folder, oldest
//   first, from the stored timelines, without signing in.
// `args` are the words after "history". Returns the exit code: 0 when events were printed, 1 when the folder
// holds none of the account (or cannot be read), 2 for a wrong command line; --help prints the usage (0).
int RunHistoryCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                      const host::EnvLookup& env = host::ReadEnvironment);

}  // namespace orbilan
