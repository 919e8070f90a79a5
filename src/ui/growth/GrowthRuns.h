#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/growth/GrowthCharts.h"

namespace host {
class Log;
}

namespace orbilan {

class InstagramController;

// The signed-in account's stored runs, oldest first; none when nobody is signed in.
std::vector<RunCountsDD> StoredGrowthRuns(InstagramController& session, host::Log& log);
// One account's stored runs from a data folder, without a session (the command line).
std::vector<RunCountsDD> StoredGrowthRuns(const std::string& dataDirectory, int64_t accountId, host::Log& log);

}  // namespace orbilan
