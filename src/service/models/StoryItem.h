#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/models/Dimensions.h"
#include "service/models/DisplayResource.h"
#include "service/models/Follower.h"
#include "service/models/Owner.h"
#include "service/models/RawJson.h"

namespace orbilan {

// One story. Stories are identified by their Id text.
struct StoryItem {
    std::optional<std::string> Typename;
    std::optional<std::string> Id;
    std::optional<std::string> Audience;
    std::optional<orbilan::Dimensions> Dimensions;
    std::int32_t StoryViewCount = 0;  // the number of viewers the service counts
    std::optional<std::vector<DisplayResource>> DisplayResources;
    std::optional<std::string> DisplayUrl;
    std::optional<std::string> MediaPreview;
    std::optional<RawJson> GatingInfo;
    std::optional<RawJson> FactCheckOverallRating;
    std::optional<RawJson> FactCheckInformation;
    std::int64_t TakenAtTimestamp = 0;
    std::int64_t ExpiringAtTimestamp = 0;
    std::optional<std::string> StoryCtaUrl;
    bool IsVideo = false;
    std::optional<orbilan::Owner> Owner;
    std::optional<std::string> TrackingToken;
    std::optional<std::vector<RawJson>> TapableObjects;
    std::optional<RawJson> StoryAppAttribution;
    std::optional<RawJson> EdgeMediaToSponsorUser;
    std::optional<std::vector<DisplayResource>> VideoResources;

    // Filled by the client from the viewer edges of the user's own stories; absent for other accounts' stories.
    std::optional<FollowerList> StoryViewers;
    // The downloaded picture, kept with the stored story.
    std::vector<std::uint8_t> imageData;
};

}  // namespace orbilan
