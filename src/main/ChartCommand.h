#pragma once

#include <ostream>
#include <span>
#include <string>

#include "host/platform/DataDir.h"

namespace orbilan {

// orbilan chart [--data-dir DIR] [--account ID|NAME] [--range 30d|90d|1y|all] [--out FILE.png] [--size WxH]
//               [--language CODE]
//   draws the growth charts of an account's stored runs into a PNG (default growth.png), without signing in.
// `args` are the words after "chart". Returns the exit code: 0 when the picture was written, 1 when there is
// nothing to draw or it could not be written, 2 for a wrong command line.
int RunChartCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                    const host::EnvLookup& env = host::ReadEnvironment);

}  // namespace orbilan
