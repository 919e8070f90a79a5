#pragma once

#include <ostream>
#include <span>
#include <string>

#include "host/platform/DataDir.h"

namespace orbilan {

// orbilan export [--data-dir DIR] [--account ID|NAME] [--format csv|json] [--out DIR]
//   writes every stored list of the accounts on this device (or of one), one file per list, without signing in,
//   and prints each file written; a damaged list file is reported and skipped, the others are written.
// orbilan export --list [--data-dir DIR]
//   names the accounts and the lists stored.
// `args` are the words after "export". Returns the exit code: 0 when everything was written, 1 when a list was
// skipped or nothing could be written, 2 for a wrong command line.
int RunExportCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                     const host::EnvLookup& env = host::ReadEnvironment);

}  // namespace orbilan
