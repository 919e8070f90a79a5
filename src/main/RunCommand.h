#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>

#include "host/platform/DataDir.h"
#include "host/platform/Log.h"

namespace orbilan {

// orbilan run --user NAME [--origin URL] [--data-dir DIR] [--language CODE]
//   a run without a screen, for a daily job: signs in headless with the account's kept session, or when there is
//   none or it has ended with the password (ORBILAN_PASSWORD, else the first line of standard input; never from the
//   command line) and, when the service asks for one, a code (ORBILAN_CODE, else the next line); runs one
//   analysis, stores the new, lost and blocked accounts into their histories as leaving their list screens does,
//   prints the dashboard's values and exits.
// `args` are the words after "run". Returns 0 on success, 1 with the reason on standard error when sign-in or the
// run fails, 2 for a wrong command line.
int RunAnalysisCommand(std::span<const std::string> args, std::istream& in, std::ostream& out, std::ostream& err,
                       bool verbose, const host::EnvLookup& env = host::ReadEnvironment);

}  // namespace orbilan
