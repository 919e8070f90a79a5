#pragma once

#include <vector>

#include "session/export/ListExport.h"
#include "session/timeline/TimelineRecords.h"

namespace orbilan {

// "timeline": one row an event, oldest first: id, username, event (its stable name), time.
ExportSheet TimelineSheet(const std::vector<TimelineEventDD>& events);
// "runs": one row a run, oldest first: time and every count.
ExportSheet RunsSheet(const std::vector<RunCountsDD>& runs);

}  // namespace orbilan
