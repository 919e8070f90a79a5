#pragma once

// Readers of the service's answers: each takes a whole body, walks the member path the client uses and converts
// the records on it with the mapping tables. They throw json::JsonException for bodies that are no JSON object,
// miss a member on the path or hold a record that does not convert.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/models/AuthModel.h"
#include "service/models/Engagement.h"
#include "service/models/Follower.h"
#include "service/models/Media.h"
#include "service/models/StoryItem.h"
#include "service/models/User.h"

namespace orbilan::answers {

struct FollowerPage {
    FollowerList entries;
    std::string endCursor;  // empty for a null cursor and on the last page
    bool hasNextPage = false;
};

struct MediaPage {
    std::vector<Media> entries;
    std::string endCursor;
    bool hasNextPage = false;
};

// One page of a listing with its reported total.
template <class T>
struct CountedPage {
    std::vector<T> entries;
    std::int64_t count = 0;
    std::string endCursor;
    bool hasNextPage = false;
};

// "data" → "shortcode_media" → "edge_liked_by": the post's likers. A null post is an empty last page.
CountedPage<FollowerPtr> ReadLikersPage(const std::string& body);
// "data" → "shortcode_media" → "edge_media_to_parent_comment"; a comment without an id or owner fails the page.
CountedPage<PostComment> ReadCommentsPage(const std::string& body);
// "data" → "user" → "edge_user_to_photos_of_you".
CountedPage<Media> ReadTaggedPage(const std::string& body);
// The liked feed: "items", with "next_max_id" as the cursor while "more_available".
CountedPage<LikedPost> ReadLikedFeed(const std::string& body);

// "data" → "user" → edgeName → "edges" / "page_info"; edgeName is "edge_followed_by" or "edge_follow".
// An account without an id fails the page.
FollowerPage ReadFollowerPage(const std::string& body, std::string_view edgeName);

// The sign-in answer. One without a boolean "authenticated" is no verdict of the service (a garbled or foreign
// answer) and throws, so that it is never taken for a refused password.
AuthModel ReadSignIn(std::string_view body);

// "data" → "user" → "edge_owner_to_timeline_media".
MediaPage ReadMediaPage(const std::string& body);

// The profile inside a page's shared-data object: "entry_data" → "ProfilePage"[0] → "graphql" → "user".
User ReadProfile(std::string_view sharedData);

// The same path where the page may leave it out: absent when "entry_data" → "ProfilePage"[0] holds no
// "graphql" → "user" (newer pages keep that entry empty); a profile that is there but does not convert throws.
std::optional<User> ReadProfileIfPresent(std::string_view sharedData);
// The profile in the data of a later script of newer pages (window.__additionalDataLoaded): "graphql" → "user".
std::optional<User> ReadLaterProfile(std::string_view data);
// The profile endpoint's answer: "data" → "user".
User ReadWebProfileInfo(std::string_view body);

// The text of the first value-carrying token after a token whose text is "username", in document order;
// absent when there is none.
std::optional<std::string> ReadUsername(std::string_view body);

// The unbroken run of the tray's stories owned by ownerId, from its head, each with its viewers.
// A viewer without an id is left out.
// Read in place when the body has room for the reader's padding after its end (the transport leaves it), and let
// go once parsed.
std::vector<StoryItem> ReadOwnStories(std::string body, std::int64_t ownerId);

// Appends the tray's reel ids in order; on a failure the ids read before it stay appended.
void ReadTrayReelIds(std::string_view body, std::vector<std::int64_t>& reelIds);

// Appends the first story of every reel in "data" → "reels_media"; on a failure the stories before it stay.
void ReadFirstStoryOfReels(std::string_view body, std::vector<StoryItem>& stories);

// "users" → each "user".
FollowerList ReadSearchUsers(std::string_view body);

// Calls onEntry for every activity in feed order with its account and its "type"; stops at the first failure.
// An activity whose account has no id is skipped.
void ReadActivityFeed(std::string_view body, const std::function<void(FollowerPtr user, std::int64_t type)>& onEntry);

}  // namespace orbilan::answers
