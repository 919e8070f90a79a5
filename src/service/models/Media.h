/*
 * Plain data for one post and the nested objects it carries, without behaviour of its own. An
 * optional member keeps "absent" apart from an empty or zero value, while the plain numbers and
 * flags start at 0 or false and cannot show that nothing was read.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/models/Dimensions.h"
#include "service/models/EdgeFollowClass.h"
#include "service/models/Owner.h"
#include "service/models/RawJson.h"

namespace orbilan {

struct FluffyNode {
    std::optional<std::string> Text;  // the caption text
};

struct EdgeMediaToCaptionEdge {
    std::optional<FluffyNode> Node;
};

// The caption text sits four steps down: Media::Caption, Edges, an edge's Node, then Text. Each
// step is optional and Edges may also be present but empty, so check them in turn before reading.
struct EdgeMediaToCaption {
    std::optional<std::vector<EdgeMediaToCaptionEdge>> Edges;
};

struct ThumbnailResource {
    std::optional<std::string> Src;
    std::int64_t ConfigWidth = 0;
    std::int64_t ConfigHeight = 0;
};

struct Location {
    std::int64_t Id = 0;
    bool HasPublicPage = false;
    std::optional<std::string> Name;
    std::optional<std::string> Slug;
};

// One post.
struct Media {
    std::optional<std::string> Typename;
    std::optional<std::string> Id;
    std::optional<EdgeMediaToCaption> Caption;
    std::optional<std::string> Shortcode;
    std::optional<EdgeFollowClass> CommentsCount;
    bool CommentsDisabled = false;
    std::int64_t TakenAtTimestamp = 0;
    // The type is qualified because the member has the same name, which would otherwise hide the
    // type inside this struct.
    std::optional<orbilan::Dimensions> Dimensions;
    std::optional<std::string> DisplayUrl;  // the full-size picture
    std::optional<EdgeFollowClass> LikedBy;
    std::optional<EdgeFollowClass> LikesCount;  // the like count the screens show
    std::optional<orbilan::Location> Location;
    std::optional<RawJson> GatingInfo;
    std::optional<RawJson> FactCheckOverallRating;
    std::optional<RawJson> FactCheckInformation;
    std::optional<std::string> MediaPreview;
    std::optional<orbilan::Owner> Owner;
    std::optional<std::string> ThumbnailSrc;
    std::optional<std::vector<ThumbnailResource>> Thumbnails;
    bool IsVideo = false;
    std::optional<RawJson> FelixProfileGridCrop;
    std::optional<RawJson> EncodingStatus;
    std::optional<bool> IsPublished;
    std::optional<std::string> ProductType;
    std::optional<std::string> Title;
    std::optional<double> VideoDuration;
    // Absent means no count was given, which differs from a count of 0.
    std::optional<std::int64_t> VideoViewCount;
    std::optional<std::string> AccessibilityCaption;
};

}  // namespace orbilan
