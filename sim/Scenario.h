#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Faults.h"

namespace sim {

// One account of the simulated service. Counts and posts of accounts other than the signed-in one only show on
// their profile pages; their posts are generated from the id when asked for.
struct Account {
    int64_t id = 0;
    std::string username;
    std::string fullName;
    std::string biography;
    bool isPrivate = false;
    bool isVerified = false;
    int64_t followerCount = 0;
    int64_t followingCount = 0;
    int postCount = 0;
};

struct Comment {
    std::string id;
    int64_t userId = 0;
    std::string text;
    int64_t createdAt = 0;
};

struct Post {
    std::string id;  // decimal digits, as the service sends post ids
    std::string shortcode;
    std::string caption;
    int64_t likes = 0;     // the count the service reports; it may be above the likers it lists
    int64_t comments = 0;  // likewise for the comments
    int64_t takenAt = 0;
    bool isVideo = false;
    std::vector<int64_t> likers;    // newest first
    std::vector<Comment> thread;    // the post's top-level comments, newest first
};

// A post of another account that the signed-in one liked or is tagged in.
struct ForeignPost {
    std::string id;
    std::string shortcode;
    int64_t ownerId = 0;
    int64_t takenAt = 0;
};

// A like given or taken back in a run change; userId 0 takes back the post's newest like.
struct PostLike {
    int post = 0;  // index into the signed-in account's posts, newest first
    int64_t userId = 0;
};

struct Story {
    std::string id;
    int64_t takenAt = 0;
    bool isVideo = false;
    std::vector<int64_t> viewers;  // newest viewer first, as the service lists them
    int hiddenViewers = 0;         // counted in story_view_count but never listed
};

// A reel of the story tray of followed accounts; its items are generated from the owner's id.
struct TrayReel {
    int64_t ownerId = 0;
    int itemCount = 1;
};

// Activity kinds as the service numbers them.
inline constexpr int ACTIVITY_LIKE = 1;
inline constexpr int ACTIVITY_COMMENT = 2;
inline constexpr int ACTIVITY_FOLLOW = 3;

struct Activity {
    int type = ACTIVITY_LIKE;
    int64_t userId = 0;
    int64_t timestamp = 0;
};

// A set of accounts in a run change: listed ones, or `count` chosen (or created) when the run begins.
struct Pick {
    std::vector<int64_t> ids;
    int count = 0;
    bool Empty() const { return ids.empty() && count == 0; }
};

// What changes when the service moves from one analysis run to the next.
struct RunChange {
    Pick newFollowers;    // counted ones are new accounts; new followers also get a follow activity
    Pick lostFollowers;   // counted ones are taken from the current followers
    Pick vanished;        // counted ones are taken from the current followers; their profile then answers 404
    Pick newFollowings;   // counted ones are taken from accounts not followed yet
    Pick lostFollowings;  // counted ones are taken from the current followings
    int likes = 0;        // like activities from current followers and strangers
    int newStoryViewers = 0;  // added to each current story
    int newStories = 0;       // posted since the last run, after the current ones, each with newStoryViewers viewers
    std::vector<PostLike> postLikes;    // likes given to the signed-in account's posts
    std::vector<PostLike> unlikes;      // likes taken back
    std::vector<int> deletedComments;   // post indexes; each loses its newest comment
    std::vector<int> removedTags;       // indexes into the tagged posts as they are before this change
};

enum class AutoAdvance {
    Off,
    Login,            // every successful sign-in after the first advances
    FollowerListing,  // a first follower page after a completed follower listing advances
};

// The second step a sign-in with the right password needs when the account has two-factor authentication on.
struct TwoFactor {
    bool sms = false;  // codes by text message; these can be sent again
    bool app = false;  // codes from an authentication app
    std::string phone = "+34 600 000 012";  // the answer shows it obfuscated, ending in its last two digits
    std::string code = "123456";
    int lifetimeSeconds = 300;  // an attempt older than this is expired
};

// A sign-in the service wants confirmed ("checkpoint required"). With neither e-mail nor phone the only way is to
// confirm it in the service's app (Simulator::ConfirmSignIn); with one or both it offers to send a code there.
struct Confirmation {
    std::string email;
    std::string phone;
    std::string code = "654321";
};

// How long a session cookie lasts, and what a request with a session that has ended is answered with.
struct Sessions {
    int lifetimeSeconds = 0;  // 0: a year
    bool expiredAsVisitor = false;  // the user-name query answers as to a signed-out visitor instead of 403
};

// Shapes in which the real service has sent its answers at one time or another, besides the ones the web page's
// reader was written for. Each is off by default, so a test can run one flow in both shapes.
struct AnswerShapes {
    // Where a profile page carries the profile: in its shared data; in a later script,
    // window.__additionalDataLoaded('/NAME/', {...}), with entry_data.ProfilePage[0] empty; or nowhere, so that
    // only the JSON endpoint /api/v1/users/web_profile_info/ has it.
    enum class Profile { SharedData, LaterScript, ApiOnly };
    Profile profile = Profile::SharedData;
    bool homeWithoutSharedData = false;      // the home page has no window._sharedData: the token is in the cookie
    bool searchHitsByPk = false;             // hits carry "pk" and friendship_status.following, no "id"
    bool tappableObjects = false;            // story items spell "tappable_objects"
    bool othersItemsWithoutViewers = false;  // other accounts' items in the own-stories answer: no viewer member
    bool trayReelsWithoutItems = false;      // other accounts' reels in the own-stories answer: no `items` at all
    // Activity timestamps as real numbers and comments as type 5; activity users without is_private and
    // is_verified, follower nodes without follows_viewer, posts without edge_liked_by, owners without username.
    bool leanMembers = false;
    bool loginErrorObject = false;  // a wrong password: 200 {"errors":{...},"error_type":...}, no "authenticated"
};

// Everything the simulated service knows at the start: the signed-in account and its lists, ids in the order the
// service sends them (newest first). Build it in C++ or load it from JSON (see sim/README.md).
struct Scenario {
    uint64_t seed = 1;
    int64_t now = 0;  // Unix seconds that story and activity times are relative to; 0 takes the clock at start
    int pageSize = 50;        // most followers or followings one page holds, whatever "first" asks
    int mediaPageSize = 24;   // most posts one page holds
    int activityLimit = 60;   // most entries the activity feed lists
    AnswerShapes shapes;
    int mediaPageDelayMs = 0;  // every post page is answered this much later (benchmarks of paging)
    AutoAdvance autoAdvance = AutoAdvance::Off;
    std::string csrfToken;  // empty: one is generated from the seed

    Account me;
    std::string password;
    bool blocked = false;  // the account is disabled: the service refuses its sign-in with 400
    std::optional<TwoFactor> twoFactor;
    std::optional<Confirmation> confirmation;
    Sessions sessions;

    std::vector<Account> accounts;  // everyone else the service knows
    std::vector<int64_t> followers;
    std::vector<int64_t> followings;
    std::vector<Post> posts;
    std::vector<Story> stories;
    std::vector<TrayReel> tray;
    std::vector<Activity> activity;  // newest first
    std::vector<ForeignPost> likedPosts;   // the signed-in account's liked feed, newest first
    std::vector<ForeignPost> taggedPosts;  // posts it is tagged in, newest first
    std::vector<RunChange> runs;     // runs[k] leads from run k to run k + 1
    std::vector<Fault> faults;       // in force from the start, as if added with Simulator::AddFault

    int64_t nextGeneratedId = 4'100'000'000;  // above 32 bits on purpose

    static Scenario FromJson(std::string_view text);  // throws std::runtime_error naming the member at fault
    static Scenario FromFile(const std::string& path);

    // Appends `count` new accounts made from the seed and returns their ids.
    std::vector<int64_t> GenerateAccounts(int count);
};

}  // namespace sim
