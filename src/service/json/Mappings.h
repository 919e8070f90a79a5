#pragma once

// The JSON key of every field of the service's records, one table per record.

#include <array>

#include "service/json/JsonConverter.h"
#include "service/json/PurpleParseStringConverter.h"
#include "service/models/AuthModel.h"
#include "service/models/DisplayResource.h"
#include "service/models/EdgeFollowClass.h"
#include "service/models/Engagement.h"
#include "service/models/Follower.h"
#include "service/models/Media.h"
#include "service/models/StoryItem.h"
#include "service/models/User.h"

namespace orbilan::json {

template <>
struct Mapping<EdgeFollowClass> {
    static constexpr std::string_view name = "EdgeFollowClass";
    // The array's type is deduced from its entries, so they must all belong to the same record.
    // Field takes the record from the member pointer, which for an inherited member names the base
    // class, so list members that the record declares itself.
    static constexpr std::array fields{
        Field<&EdgeFollowClass::Count>("count"),
    };
};

template <>
struct Mapping<User> {
    static constexpr std::string_view name = "User";
    // Keys that begin alike do not collide, because lengths are compared first: "profile_pic_url"
    // has 15 characters and "profile_pic_url_hd" has 18. The id names its own converter, while the
    // other entries use ValueConverter.
    static constexpr std::array fields{
        Field<&User::Biography>("biography"),
        Field<&User::BlockedByViewer>("blocked_by_viewer"),
        Field<&User::CountryBlock>("country_block"),
        Field<&User::ExternalUrl>("external_url"),
        Field<&User::ExternalUrlLinkshimmed>("external_url_linkshimmed"),
        Field<&User::FollowedBy>("edge_followed_by"),
        Field<&User::FollowedByViewer>("followed_by_viewer"),
        Field<&User::Follow>("edge_follow"),
        Field<&User::FollowsViewer>("follows_viewer"),
        Field<&User::FullName>("full_name"),
        Field<&User::HasChannel>("has_channel"),
        Field<&User::HasBlockedViewer>("has_blocked_viewer"),
        Field<&User::HighlightReelCount>("highlight_reel_count"),
        Field<&User::HasRequestedViewer>("has_requested_viewer"),
        Field<&User::Id, PurpleParseStringConverter>("id"),
        Field<&User::IsBusinessAccount>("is_business_account"),
        Field<&User::IsJoinedRecently>("is_joined_recently"),
        Field<&User::BusinessCategoryName>("business_category_name"),
        Field<&User::IsPrivate>("is_private"),
        Field<&User::IsVerified>("is_verified"),
        Field<&User::ProfilePicUrl>("profile_pic_url"),
        Field<&User::ProfilePicUrlHd>("profile_pic_url_hd"),
        Field<&User::RequestedByViewer>("requested_by_viewer"),
        Field<&User::Username>("username"),
        Field<&User::ConnectedFbPage>("connected_fb_page"),
    };
};

template <>
struct Mapping<AuthModel> {
    static constexpr std::string_view name = "AuthModel";
    static constexpr std::array fields{
        Field<&AuthModel::authenticated>("authenticated"),
        Field<&AuthModel::user>("user"),
        Field<&AuthModel::userId>("userId"),
        Field<&AuthModel::oneTapPrompt>("oneTapPrompt"),
        Field<&AuthModel::status>("status"),
    };
};

template <>
struct Mapping<Follower> {
    static constexpr std::string_view name = "Follower";
    // An example of the lookup hint: "is_verified" matches at index 5 and sets the hint to 6, so a
    // following "followed_by_viewer" is found with one comparison. A member without an entry is
    // compared with all eight keys twice and leaves the hint alone.
    static constexpr std::array fields{
        Field<&Follower::Id, PurpleParseStringConverter>("id"),
        Field<&Follower::Username>("username"),
        Field<&Follower::FullName>("full_name", SKIP_NULLS),
        Field<&Follower::ProfilePicUrl>("profile_pic_url", SKIP_NULLS),
        Field<&Follower::IsPrivate>("is_private", SKIP_NULLS),
        Field<&Follower::IsVerified>("is_verified", SKIP_NULLS),
        // In the order the service sends them, so each member is found at the first try.
        Field<&Follower::FollowedByViewer>("followed_by_viewer", SKIP_NULLS),
        Field<&Follower::RequestedByViewer>("requested_by_viewer", SKIP_NULLS),
    };
};

template <>
struct Mapping<FluffyNode> {
    static constexpr std::string_view name = "FluffyNode";
    static constexpr std::array fields{
        Field<&FluffyNode::Text>("text"),
    };
};

template <>
struct Mapping<EdgeMediaToCaptionEdge> {
    static constexpr std::string_view name = "EdgeMediaToCaptionEdge";
    static constexpr std::array fields{
        Field<&EdgeMediaToCaptionEdge::Node>("node"),
    };
};

template <>
struct Mapping<EdgeMediaToCaption> {
    static constexpr std::string_view name = "EdgeMediaToCaption";
    static constexpr std::array fields{
        Field<&EdgeMediaToCaption::Edges>("edges"),
    };
};

template <>
struct Mapping<Dimensions> {
    static constexpr std::string_view name = "Dimensions";
    // Entry order affects the cost of a lookup and not its result, so an object that sends the
    // width first fills the same fields.
    static constexpr std::array fields{
        Field<&Dimensions::Height>("height"),
        Field<&Dimensions::Width>("width"),
    };
};

template <>
struct Mapping<ThumbnailResource> {
    static constexpr std::string_view name = "ThumbnailResource";
    static constexpr std::array fields{
        Field<&ThumbnailResource::Src>("src"),
        Field<&ThumbnailResource::ConfigWidth>("config_width"),
        Field<&ThumbnailResource::ConfigHeight>("config_height"),
    };
};

template <>
struct Mapping<Location> {
    static constexpr std::string_view name = "Location";
    // The id goes through PurpleParseStringConverter and the other entries through ValueConverter,
    // so changing how text or numbers are read in general does not by itself change the id.
    static constexpr std::array fields{
        Field<&Location::Id, PurpleParseStringConverter>("id"),
        Field<&Location::HasPublicPage>("has_public_page"),
        Field<&Location::Name>("name"),
        Field<&Location::Slug>("slug"),
    };
};

template <>
struct Mapping<Owner> {
    static constexpr std::string_view name = "Owner";
    static constexpr std::array fields{
        Field<&Owner::Id, PurpleParseStringConverter>("id"),
        Field<&Owner::Username>("username"),
    };
};

template <>
struct Mapping<Media> {
    static constexpr std::string_view name = "Media";
    // Unlike the other ids with a named converter, this one is read by ValueConverter according to
    // the field's type. Nulls are skipped for the last six entries alone: a null "video_duration"
    // leaves the default, while a null in an earlier entry is handed to its reader.
    static constexpr std::array fields{
        Field<&Media::Typename>("__typename"),
        Field<&Media::Id>("id"),
        Field<&Media::Caption>("edge_media_to_caption"),
        Field<&Media::Shortcode>("shortcode"),
        Field<&Media::CommentsCount>("edge_media_to_comment"),
        Field<&Media::CommentsDisabled>("comments_disabled"),
        Field<&Media::TakenAtTimestamp>("taken_at_timestamp"),
        Field<&Media::Dimensions>("dimensions"),
        Field<&Media::DisplayUrl>("display_url"),
        Field<&Media::LikedBy>("edge_liked_by"),
        Field<&Media::LikesCount>("edge_media_preview_like"),
        Field<&Media::Location>("location"),
        Field<&Media::GatingInfo>("gating_info"),
        Field<&Media::FactCheckOverallRating>("fact_check_overall_rating"),
        Field<&Media::FactCheckInformation>("fact_check_information"),
        Field<&Media::MediaPreview>("media_preview"),
        Field<&Media::Owner>("owner"),
        Field<&Media::ThumbnailSrc>("thumbnail_src"),
        Field<&Media::Thumbnails>("thumbnail_resources"),
        Field<&Media::IsVideo>("is_video"),
        Field<&Media::FelixProfileGridCrop>("felix_profile_grid_crop"),
        Field<&Media::EncodingStatus>("encoding_status"),
        Field<&Media::IsPublished>("is_published", SKIP_NULLS),
        Field<&Media::ProductType>("product_type", SKIP_NULLS),
        Field<&Media::Title>("title", SKIP_NULLS),
        Field<&Media::VideoDuration>("video_duration", SKIP_NULLS),
        Field<&Media::VideoViewCount>("video_view_count", SKIP_NULLS),
        Field<&Media::AccessibilityCaption>("accessibility_caption", SKIP_NULLS),
    };
};

template <>
struct Mapping<PostComment> {
    static constexpr std::string_view name = "PostComment";
    static constexpr std::array fields{
        Field<&PostComment::Id>("id"),
        Field<&PostComment::Text>("text", SKIP_NULLS),
        Field<&PostComment::CreatedAt>("created_at", SKIP_NULLS),
        Field<&PostComment::Owner>("owner"),
    };
};

template <>
struct Mapping<ImageCandidate> {
    static constexpr std::string_view name = "ImageCandidate";
    static constexpr std::array fields{
        Field<&ImageCandidate::Url>("url", SKIP_NULLS),
        Field<&ImageCandidate::Width>("width", SKIP_NULLS),
        Field<&ImageCandidate::Height>("height", SKIP_NULLS),
    };
};

template <>
struct Mapping<ImageVersions> {
    static constexpr std::string_view name = "ImageVersions";
    static constexpr std::array fields{
        Field<&ImageVersions::Candidates>("candidates", SKIP_NULLS),
    };
};

template <>
struct Mapping<FeedUser> {
    static constexpr std::string_view name = "FeedUser";
    static constexpr std::array fields{
        Field<&FeedUser::Pk, PurpleParseStringConverter>("pk"),
        Field<&FeedUser::Username>("username"),
        Field<&FeedUser::FullName>("full_name", SKIP_NULLS),
        Field<&FeedUser::ProfilePicUrl>("profile_pic_url", SKIP_NULLS),
        Field<&FeedUser::IsPrivate>("is_private", SKIP_NULLS),
    };
};

template <>
struct Mapping<LikedPost> {
    static constexpr std::string_view name = "LikedPost";
    static constexpr std::array fields{
        Field<&LikedPost::Pk, PurpleParseStringConverter>("pk"),
        Field<&LikedPost::Code>("code"),
        Field<&LikedPost::TakenAt>("taken_at", SKIP_NULLS),
        Field<&LikedPost::ImageVersions2>("image_versions2", SKIP_NULLS),
        Field<&LikedPost::User>("user"),
    };
};

template <>
struct Mapping<DisplayResource> {
    static constexpr std::string_view name = "DisplayResource";
    static constexpr std::array fields{
        Field<&DisplayResource::Src>("src", SKIP_NULLS),
        Field<&DisplayResource::ConfigHeight>("config_height", SKIP_NULLS),
        Field<&DisplayResource::ConfigWidth>("config_width", SKIP_NULLS),
    };
};

template <>
struct Mapping<StoryItem> {
    static constexpr std::string_view name = "StoryItem";
    static constexpr std::array fields{
        Field<&StoryItem::Typename>("__typename", SKIP_NULLS),
        Field<&StoryItem::Id>("id", SKIP_NULLS),
        Field<&StoryItem::Audience>("audience", SKIP_NULLS),
        Field<&StoryItem::Dimensions>("dimensions", SKIP_NULLS),
        Field<&StoryItem::StoryViewCount>("story_view_count", SKIP_NULLS),
        Field<&StoryItem::DisplayResources>("display_resources", SKIP_NULLS),
        Field<&StoryItem::DisplayUrl>("display_url", SKIP_NULLS),
        Field<&StoryItem::MediaPreview>("media_preview", SKIP_NULLS),
        Field<&StoryItem::GatingInfo>("gating_info", SKIP_NULLS),
        Field<&StoryItem::FactCheckOverallRating>("fact_check_overall_rating", SKIP_NULLS),
        Field<&StoryItem::FactCheckInformation>("fact_check_information", SKIP_NULLS),
        Field<&StoryItem::TakenAtTimestamp>("taken_at_timestamp", SKIP_NULLS),
        Field<&StoryItem::ExpiringAtTimestamp>("expiring_at_timestamp", SKIP_NULLS),
        Field<&StoryItem::StoryCtaUrl>("story_cta_url", SKIP_NULLS),
        Field<&StoryItem::IsVideo>("is_video", SKIP_NULLS),
        Field<&StoryItem::Owner>("owner", SKIP_NULLS),
        Field<&StoryItem::TrackingToken>("tracking_token", SKIP_NULLS),
        Field<&StoryItem::TapableObjects>("tapable_objects", SKIP_NULLS),
        // The service's own spelling, sent by the answers of later years.
        Field<&StoryItem::TapableObjects>("tappable_objects", SKIP_NULLS),
        Field<&StoryItem::StoryAppAttribution>("story_app_attribution", SKIP_NULLS),
        Field<&StoryItem::EdgeMediaToSponsorUser>("edge_media_to_sponsor_user", SKIP_NULLS),
        Field<&StoryItem::VideoResources>("video_resources", SKIP_NULLS),
    };
};

}  // namespace orbilan::json
