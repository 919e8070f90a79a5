#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#include "session/records/JournalCodec.h"
#include "session/timeline/AccountTimeline.h"

namespace orbilan {

// The accounts of one run as the timeline compares them: who followed whom, who was unavailable, who had ever
// left, and who had ever been seen viewing the user's stories or profile. Names are kept for the followers and
// followings so that an account that is gone can still be named.
struct TimelineSets {
    absl::flat_hash_map<int64_t, std::string> followers;
    absl::flat_hash_map<int64_t, std::string> followings;
    absl::flat_hash_set<int64_t> unavailable;
    absl::flat_hash_set<int64_t> formerFollowers;
    absl::flat_hash_set<int64_t> storyViewers;
    absl::flat_hash_set<int64_t> profileViewers;

    bool operator==(const TimelineSets&) const = default;
};

// The sets a run starts from when nothing earlier is known.
TimelineSets StartingSets(const TimelineRun& run);
// What changed from `previous` to `run`, account by account in the order of the run's lists (departed accounts
// by id), so that applying the events to `previous` gives the run's sets.
std::vector<TimelineEventDD> CompareRun(const TimelineSets& previous, const TimelineRun& run);
void ApplyEvent(TimelineSets& sets, const TimelineEventDD& event);

// A compact encoding for the snapshot file: ids sorted, as varint deltas.
void EncodeSets(ByteWriter& out, const TimelineSets& sets);
// Throws ListFormatError.
TimelineSets DecodeSets(ByteReader& in);

}  // namespace orbilan
