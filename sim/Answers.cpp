/*
 * Builds the JSON and HTML that the simulated service sends back, reading the accounts, posts,
 * stories and follow lists from the shared state and changing nothing in it. Small builders for
 * accounts, posts and stories are nested into the larger answers, and the page builders wrap
 * finished JSON in script elements. Paged answers form a loop: a cursor's offset selects a slice,
 * and the answer carries a new cursor for the next slice until the list ends. The scenario's
 * shapes switch members on, off or to another spelling, so one state can be served in several
 * forms.
 */
#include "sim/Answers.h"

#include <algorithm>
#include <charconv>

#include "sim/Codec.h"

namespace sim {

namespace {

// Most answers carry ids as JSON strings, since a 64-bit id can be larger than a JavaScript number
// holds exactly; ForeignNode also writes numeric ones.
std::string Id(int64_t id) { return std::to_string(id); }

// In seconds, one day: a story taken at 1700000000 expires at 1700086400.
constexpr int64_t STORY_LIFETIME = 86'400;

// Works in one pass over the input, so the ampersand of an entity it has just written is not
// escaped again: a<b becomes a&lt;b. Single quotes pass through, which suits element text such as
// the title but not a single-quoted attribute.
std::string EscapeHtml(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

// Cursor {12, 1} of the list medias is the Base64 of sim|medias|12|1. The list's name travels
// inside the cursor so that DecodeCursor can refuse one that was issued for another list.
std::string EncodeCursor(std::string_view list, Cursor cursor) {
    return Base64Encode("sim|" + std::string(list) + "|" + std::to_string(cursor.offset) + "|" +
                        std::to_string(cursor.page));
}

// Reverses EncodeCursor for the list the caller names. Text that is not Base64, names another list
// or lacks a number gives nullopt, which a caller can tell apart from the first page.
std::optional<Cursor> DecodeCursor(std::string_view list, std::string_view text) {
    // A first request has no cursor yet, so empty text yields a default Cursor and not a refusal.
    if (text.empty()) return Cursor{};
    const auto plain = Base64Decode(text);
    // The closing bar keeps a list's name from matching a longer name that begins with it. The
    // name may hold bars itself, as PostEdgePage's does, because the whole prefix is cut off
    // before the numbers are split.
    const std::string prefix = "sim|" + std::string(list) + "|";
    if (!plain || !plain->starts_with(prefix)) return std::nullopt;
    const std::string_view rest = std::string_view(*plain).substr(prefix.size());
    const size_t bar = rest.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    Cursor cursor;
    const auto a = std::from_chars(rest.data(), rest.data() + bar, cursor.offset);
    const auto b = std::from_chars(rest.data() + bar + 1, rest.data() + rest.size(), cursor.page);
    // The page number has to run to the last byte, so anything following it makes the cursor
    // invalid; a number too large for its field is reported through ec.
    if (a.ec != std::errc() || b.ec != std::errc() || b.ptr != rest.data() + rest.size()) return std::nullopt;
    return cursor;
}

// The kind letter separates the key spaces: p is keyed by account id, m by post id and s by story
// id. Kind p, key 11 and width 150 give /pics/p/11_150.jpg after the origin.
std::string Answers::Picture(char kind, std::string_view key, int width) const {
    return _origin + "/pics/" + kind + "/" + std::string(key) + "_" + std::to_string(width) + ".jpg";
}

Json Answers::Owner(const Account& account) const {
    return Json{{"id", Id(account.id)},
                {"profile_pic_url", Picture('p', Id(account.id), 150)},
                {"username", account.username},
                {"__typename", "GraphUser"}};
}

// The compact account of lists, feeds and viewers; the viewer's relations come from the state.
Json Answers::UserNode(const Account& account) const {
    Json node{{"id", Id(account.id)},
              {"username", account.username},
              {"full_name", account.fullName},
              {"profile_pic_url", Picture('p', Id(account.id), 150)},
              {"is_private", account.isPrivate},
              {"is_verified", account.isVerified},
              {"followed_by_viewer", _state.IsFollowing(account.id)},
              {"follows_viewer", _state.IsFollower(account.id)},
              {"requested_by_viewer", false}};
    // The member is removed and not set to false, so a reader has to cope with its absence.
    if (_state.Data().shapes.leanMembers) node.erase("follows_viewer");
    return node;
}

Json Answers::HomeSharedData() const {
    // The JSON library turns a braced list whose entries are all pairs starting with a string into
    // an object, so a list that must stay an array is spelled with Json::array here and below.
    return Json{{"config", {{"csrf_token", _state.Data().csrfToken}, {"viewer", nullptr}, {"viewerId", nullptr}}},
                {"country_code", "ES"},
                {"language_code", "en"},
                {"entry_data", {{"LoginAndSignupPage", Json::array({{{"captcha", {{"enabled", false}}}}})}}},
                {"hostname", "www.instagram.com"},
                {"rollout_hash", "1c4bb1b2d3a4"}};
}

Json Answers::ProfileSharedData(const Account& account) const {
    // Newer pages leave the profile page's entry empty and carry the profile elsewhere, or nowhere.
    const bool inSharedData = _state.Data().shapes.profile == AnswerShapes::Profile::SharedData;
    // In the other shapes the entry is an empty object: ProfilePage still has one element, but a
    // reader finds no graphql member in it.
    Json page = inSharedData ? Json{{"logging_page_id", "profilePage_" + Id(account.id)},
                                    {"show_suggested_profiles", false},
                                    {"graphql", {{"user", ProfileUser(account)}}}}
                             : Json::object();
    return Json{{"activity_counts", nullptr},
                {"config", {{"csrf_token", _state.Data().csrfToken}, {"viewer", nullptr}}},
                {"country_code", "ES"},
                {"language_code", "en"},
                {"entry_data", {{"ProfilePage", Json::array({std::move(page)})}}},
                {"hostname", "www.instagram.com"}};
}

// The signed-in account's counts are the sizes of the current follow lists, so they move with the
// state. Any other account shows the counts stored with it, although FollowPage lists nobody for
// it.
Json Answers::ProfileUser(const Account& account) const {
    const bool me = account.id == _state.Data().me.id;
    const auto& posts = _state.PostsOf(account.id);
    const int64_t followers = me ? static_cast<int64_t>(_state.Followers().size()) : account.followerCount;
    const int64_t followings = me ? static_cast<int64_t>(_state.Followings().size()) : account.followingCount;
    Json firstPosts = Json::array();
    // The profile embeds at most 12 posts, whatever the scenario's media page size is.
    for (size_t i = 0; i < posts.size() && i < 12; ++i) firstPosts.push_back({{"node", MediaNode(account, posts[i])}});
    // With 13 posts the cursor below is {12, 1}, and MediasPage goes on from index 12, the first
    // post not embedded here. The cursor's list name must stay the one MediasPage uses, or the
    // second page could not be asked for with it.
    const bool more = posts.size() > 12;
    Json user{
        {"biography", account.biography},
        {"blocked_by_viewer", false},
        {"country_block", false},
        {"external_url", nullptr},
        {"external_url_linkshimmed", nullptr},
        {"edge_followed_by", {{"count", followers}}},
        {"followed_by_viewer", _state.IsFollowing(account.id)},
        {"edge_follow", {{"count", followings}}},
        {"follows_viewer", _state.IsFollower(account.id)},
        {"full_name", account.fullName},
        {"has_channel", false},
        {"has_blocked_viewer", false},
        {"highlight_reel_count", 0},
        {"has_requested_viewer", false},
        {"id", Id(account.id)},
        {"is_business_account", false},
        {"is_joined_recently", false},
        {"business_category_name", nullptr},
        {"is_private", account.isPrivate},
        {"is_verified", account.isVerified},
        {"profile_pic_url", Picture('p', Id(account.id), 150)},
        {"profile_pic_url_hd", Picture('p', Id(account.id), 320)},
        {"requested_by_viewer", false},
        {"username", account.username},
        {"connected_fb_page", nullptr},
        {"edge_owner_to_timeline_media",
         {{"count", posts.size()},
          {"page_info",
           {{"has_next_page", more}, {"end_cursor", more ? Json(EncodeCursor("medias", {12, 1})) : Json(nullptr)}}},
          {"edges", firstPosts}}},
    };
    return user;
}

Json Answers::Username() const {
    const Account& me = _state.Data().me;
    return Json{{"data",
                 {{"user",
                   {{"id", Id(me.id)}, {"profile_pic_url", Picture('p', Id(me.id), 150)}, {"username", me.username}}}}},
                {"status", "ok"}};
}

// Serves one slice of a follow list and reports through last whether it reached the end. With 120
// ids, a page size of 50, first 24 and offset 100, the slice is min(24, 50, 20) = 20 entries, end
// is 120 and last is true. An edge other than edge_followed_by is taken as the followings.
Json Answers::FollowPage(int64_t id, std::string_view edge, Cursor at, size_t first, bool& last) const {
    const Account* account = _state.Find(id);
    // Set before the early return, so a caller that meets an unknown or vanished account sees the
    // list as finished.
    last = true;
    // A vanished account gets the same null user as one that was never there.
    if (!account || _state.IsVanished(id)) return Json{{"data", {{"user", nullptr}}}, {"status", "ok"}};
    // Only the signed-in account's lists are simulated; anyone else's look empty.
    static const std::vector<int64_t> none;
    const bool me = id == _state.Data().me.id;
    const bool followers = edge == "edge_followed_by";
    const auto& ids = !me ? none : followers ? _state.Followers() : _state.Followings();
    // The offset is clamped before the subtraction because the sizes are unsigned: offset 200 in a
    // list of 120 gives an empty slice, where 120 - 200 would wrap to a huge number.
    const size_t size = std::min({first, static_cast<size_t>(_state.Data().pageSize),
                                  ids.size() - std::min(at.offset, ids.size())});
    const size_t end = std::min(at.offset, ids.size()) + size;
    Json edges = Json::array();
    for (size_t i = std::min(at.offset, ids.size()); i < end; ++i) {
        // An id without an account is skipped, so a page can hold fewer entries than its slice.
        // The next offset counts ids and not entries, so nothing is repeated or lost.
        if (const Account* entry = _state.Find(ids[i])) edges.push_back({{"node", UserNode(*entry)}});
    }
    last = end >= ids.size();
    const Json cursor = last ? Json(nullptr) : Json(EncodeCursor(edge, {end, at.page + 1}));
    return Json{{"data",
                 {{"user",
                   {{std::string(edge),
                     {{"count", ids.size()},
                      {"page_info", {{"has_next_page", !last}, {"end_cursor", cursor}}},
                      {"edges", std::move(edges)}}}}}}},
                {"status", "ok"}};
}

// The same node serves the profile's first posts and the later media pages, so a post reads alike
// in both. The like count appears under two members, and the shapes decide whether both are sent.
Json Answers::MediaNode(const Account& owner, const Post& post) const {
    Json thumbnails = Json::array();
    for (int size : {150, 240, 320}) {
        thumbnails.push_back({{"src", Picture('m', post.id, size)}, {"config_width", size}, {"config_height", size}});
    }
    // The caption list has one entry even when the caption is empty, so a reader meets empty text
    // here and not an empty list.
    Json node{{"__typename", post.isVideo ? "GraphVideo" : "GraphImage"},
              {"id", post.id},
              {"edge_media_to_caption", {{"edges", Json::array({{{"node", {{"text", post.caption}}}}})}}},
              {"shortcode", post.shortcode},
              {"edge_media_to_comment", {{"count", post.comments}}},
              {"comments_disabled", false},
              {"taken_at_timestamp", post.takenAt},
              {"dimensions", {{"height", 1080}, {"width", 1080}}},
              {"display_url", Picture('m', post.id, 320)},
              {"edge_liked_by", {{"count", post.likes}}},
              {"edge_media_preview_like", {{"count", post.likes}}},
              {"location", nullptr},
              {"gating_info", nullptr},
              {"fact_check_overall_rating", nullptr},
              {"fact_check_information", nullptr},
              {"media_preview", nullptr},
              {"owner", _state.Data().shapes.leanMembers ? Json{{"id", Id(owner.id)}}
                                                         : Json{{"id", Id(owner.id)}, {"username", owner.username}}},
              {"thumbnail_src", Picture('m', post.id, 320)},
              {"thumbnail_resources", std::move(thumbnails)},
              {"is_video", post.isVideo},
              {"felix_profile_grid_crop", nullptr},
              {"encoding_status", nullptr},
              {"accessibility_caption", nullptr}};
    // The count stays available in edge_media_preview_like, so a reader of lean answers has to
    // fall back on that member.
    if (_state.Data().shapes.leanMembers) node.erase("edge_liked_by");
    // Every fifth post is tagged with a place, so both shapes of "location" occur.
    if (post.id.back() == '0' || post.id.back() == '5') {
        // Replaces the null location set above. The condition reads the id's last character, so a
        // post's id must not be empty.
        node["location"] = {{"id", "213385402"}, {"has_public_page", true}, {"name", "Lisbon, Portugal"},
                            {"slug", "lisbon-portugal"}};
    }
    // These members are absent from pictures altogether. The view count is derived, so 25 likes
    // give 100 views.
    if (post.isVideo) {
        node["is_published"] = true;
        node["product_type"] = "feed";
        node["title"] = "";
        node["video_duration"] = 12.5;
        node["video_view_count"] = post.likes * 4;
    }
    return node;
}

// Continues the list that ProfileUser begins. With 30 posts, offset 12, first 50 and a media page
// size of 12, end is 12 + min(50, 12, 18) = 24, and the next cursor starts at 24.
Json Answers::MediasPage(int64_t id, Cursor at, size_t first) const {
    const Account* owner = _state.Find(id);
    if (!owner || _state.IsVanished(id)) return Json{{"data", {{"user", nullptr}}}, {"status", "ok"}};
    const auto& posts = _state.PostsOf(id);
    // Clamping first keeps posts.size() - start from wrapping; an offset past the end gives an
    // empty page without a further cursor.
    const size_t start = std::min(at.offset, posts.size());
    const size_t end = start + std::min({first, static_cast<size_t>(_state.Data().mediaPageSize), posts.size() - start});
    Json edges = Json::array();
    for (size_t i = start; i < end; ++i) edges.push_back({{"node", MediaNode(*owner, posts[i])}});
    const bool more = end < posts.size();
    return Json{{"data",
                 {{"user",
                   {{"edge_owner_to_timeline_media",
                     {{"count", posts.size()},
                      {"page_info",
                       {{"has_next_page", more},
                        {"end_cursor", more ? Json(EncodeCursor("medias", {end, at.page + 1})) : Json(nullptr)}}},
                      {"edges", std::move(edges)}}}}}}},
                {"status", "ok"}};
}

// Pages the likers or the comments of one post, found by its shortcode among all posts. An edge
// other than edge_liked_by is taken as the comments.
Json Answers::PostEdgePage(std::string_view shortcode, std::string_view edge, Cursor at, size_t first) const {
    const auto& posts = _state.Data().posts;
    const auto post = std::find_if(posts.begin(), posts.end(), [&](const Post& p) { return p.shortcode == shortcode; });
    if (post == posts.end()) return Json{{"data", {{"shortcode_media", nullptr}}}, {"status", "ok"}};
    const bool likers = edge == "edge_liked_by";
    // Paging runs over the stored entries, while the count in the answer is the post's own likes
    // or comments number. The two may differ, so a reader should go by has_next_page and not by
    // the count.
    const size_t total = likers ? post->likers.size() : post->thread.size();
    const size_t start = std::min(at.offset, total);
    const size_t end = start + std::min({first, static_cast<size_t>(_state.Data().pageSize), total - start});
    Json edges = Json::array();
    for (size_t i = start; i < end; ++i) {
        if (likers) {
            if (const Account* account = _state.Find(post->likers[i])) edges.push_back({{"node", UserNode(*account)}});
            continue;
        }
        const Comment& comment = post->thread[i];
        const Account* author = _state.Find(comment.userId);
        // A comment whose author is unknown is left out, but the offset still moves past it.
        if (!author) continue;
        edges.push_back({{"node",
                          {{"id", comment.id},
                           {"text", comment.text},
                           {"created_at", comment.createdAt},
                           {"did_report_as_spam", false},
                           {"owner",
                            {{"id", Id(author->id)},
                             {"is_verified", author->isVerified},
                             {"profile_pic_url", Picture('p', Id(author->id), 150)},
                             {"username", author->username}}},
                           {"viewer_has_liked", false},
                           {"edge_liked_by", {{"count", 0}}}}}});
    }
    const bool more = end < total;
    // The shortcode is part of the list's name, so a cursor from one post is refused for another.
    // Whoever decodes it has to build the same name, such as edge_liked_by|CODE.
    const std::string list = std::string(edge) + "|" + std::string(shortcode);
    return Json{{"data",
                 {{"shortcode_media",
                   {{"id", post->id},
                    {"shortcode", post->shortcode},
                    {std::string(edge),
                     {{"count", likers ? post->likes : post->comments},
                      {"page_info",
                       {{"has_next_page", more},
                        {"end_cursor", more ? Json(EncodeCursor(list, {end, at.page + 1})) : Json(nullptr)}}},
                      {"edges", std::move(edges)}}}}}}},
                {"status", "ok"}};
}

// Posts of other accounts take another form than MediaNode: ids are numbers under pk, and the id
// member joins post and owner as post_owner. An unknown owner gives a null user, while the joined
// id still names the owner.
Json Answers::ForeignNode(const ForeignPost& post) const {
    const Account* owner = _state.Find(post.ownerId);
    Json user = owner ? Json{{"pk", owner->id},
                             {"username", owner->username},
                             {"full_name", owner->fullName},
                             {"is_private", owner->isPrivate},
                             {"profile_pic_url", Picture('p', Id(owner->id), 150)}}
                      : Json(nullptr);
    // stoll throws if the post's id does not start with a number or does not fit 64 bits, so the
    // liked posts of a scenario need numeric ids.
    return Json{{"pk", std::stoll(post.id)},
                {"id", post.id + "_" + Id(post.ownerId)},
                {"code", post.shortcode},
                {"taken_at", post.takenAt},
                {"media_type", 1},
                {"image_versions2",
                 {{"candidates", Json::array({{{"width", 320}, {"height", 320}, {"url", Picture('m', post.id, 320)}}})}}},
                {"user", std::move(user)},
                {"has_liked", true}};
}

// Takes a plain start index and not a Cursor, and the first argument alone limits the page. With
// 45 posts, start 40 and first 20, it returns 5 items and more_available is false.
Json Answers::LikedFeed(size_t start, size_t first) const {
    const auto& posts = _state.Data().likedPosts;
    start = std::min(start, posts.size());
    const size_t end = start + std::min(first, posts.size() - start);
    Json items = Json::array();
    for (size_t i = start; i < end; ++i) items.push_back(ForeignNode(posts[i]));
    const bool more = end < posts.size();
    Json answer{{"items", std::move(items)}, {"num_results", end - start}, {"more_available", more}};
    // On the last page the member is missing, whereas the other paged answers send a null
    // end_cursor. The page number in this cursor stays 0 because the feed does not count pages.
    if (more) answer["next_max_id"] = EncodeCursor("liked", {end, 0});
    answer["status"] = "ok";
    return answer;
}

// Only the signed-in account has tagged posts. Any other id, even an unknown one, gets an empty
// list under a normal user object and not the null user of MediasPage.
Json Answers::TaggedPage(int64_t id, Cursor at, size_t first) const {
    static const std::vector<ForeignPost> none;
    const auto& posts = id == _state.Data().me.id ? _state.Data().taggedPosts : none;
    const size_t start = std::min(at.offset, posts.size());
    const size_t end = start + std::min({first, static_cast<size_t>(_state.Data().mediaPageSize), posts.size() - start});
    Json edges = Json::array();
    for (size_t i = start; i < end; ++i) {
        const ForeignPost& post = posts[i];
        const Account* owner = _state.Find(post.ownerId);
        // When the owner is unknown, the post is still listed with the bare owner id and no
        // username.
        Json node{{"__typename", "GraphImage"},
                  {"id", post.id},
                  {"shortcode", post.shortcode},
                  {"taken_at_timestamp", post.takenAt},
                  {"display_url", Picture('m', post.id, 320)},
                  {"thumbnail_src", Picture('m', post.id, 320)},
                  {"is_video", false},
                  {"owner", owner ? Json{{"id", Id(owner->id)}, {"username", owner->username}} : Json{{"id", Id(post.ownerId)}}}};
        edges.push_back({{"node", std::move(node)}});
    }
    const bool more = end < posts.size();
    return Json{{"data",
                 {{"user",
                   {{"edge_user_to_photos_of_you",
                     {{"count", posts.size()},
                      {"page_info",
                       {{"has_next_page", more},
                        {"end_cursor", more ? Json(EncodeCursor("tagged", {end, at.page + 1})) : Json(nullptr)}}},
                      {"edges", std::move(edges)}}}}}}},
                {"status", "ok"}};
}

// Serves both the account's own stories and the generated items of other reels. It writes no
// viewer members; OwnStories adds those afterwards.
Json Answers::StoryNode(const Account& owner, const std::string& id, int64_t takenAt, bool isVideo) const {
    Json resources = Json::array();
    for (int width : {640, 750, 1080}) {
        // Multiplying before dividing matters, since 16 / 9 alone would be 1 in integers: the
        // heights come out as 1137, 1333 and 1920. All three sizes point at the same picture.
        resources.push_back({{"src", Picture('s', id, 90)}, {"config_width", width}, {"config_height", width * 16 / 9}});
    }
    // The scenario also picks between two spellings of the tappable objects' key, so a reader has
    // to accept either.
    return Json{{"__typename", isVideo ? "GraphStoryVideo" : "GraphStoryImage"},
                {"id", id},
                {"audience", "MediaAudience.DEFAULT"},
                {"dimensions", {{"height", 1920}, {"width", 1080}}},
                {"display_resources", std::move(resources)},
                {"display_url", Picture('s', id, 90)},
                {"media_preview", nullptr},
                {"gating_info", nullptr},
                {"fact_check_overall_rating", nullptr},
                {"fact_check_information", nullptr},
                {"taken_at_timestamp", takenAt},
                {"expiring_at_timestamp", takenAt + STORY_LIFETIME},
                {"story_cta_url", nullptr},
                {"is_video", isVideo},
                {"owner", Owner(owner)},
                {"tracking_token", "eyJ2ZXJzaW9uIjo1LCJwYXlsb2FkIjp7fX0="},
                {_state.Data().shapes.tappableObjects ? "tappable_objects" : "tapable_objects",
                 Json::array({{{"type", "mention"}, {"x", 0.5}, {"y", 0.5}}})},
                {"story_app_attribution", nullptr},
                {"edge_media_to_sponsor_user", {{"edges", Json::array()}}},
                {"video_resources", isVideo ? Json::array({{{"src", _origin + "/pics/v/" + id + ".mp4"},
                                                            {"config_width", 640},
                                                            {"config_height", 1137}}})
                                            : Json::array()}};
}

// Reels of other accounts carry generated items, oldest first.
Json Answers::ReelNode(const Account& owner, int itemCount) const {
    const int64_t now = _state.Data().now;
    Json items = Json::array();
    for (int i = 0; i < itemCount; ++i) {
        // The id depends only on the owner and the position, so the same item keeps its id across
        // requests. Owner 4100000001 and item 2 give 3400000000000000012. Ids stay distinct as
        // long as a reel has at most ten items and the owners differ in their last eight digits.
        const std::string id = std::to_string(3'400'000'000'000'000'000 + (owner.id % 100'000'000) * 10 + i);
        // Three items are taken 7200, 4800 and 2400 seconds before now, so the newest agrees with
        // latest_reel_media below. Every fourth item is a video.
        items.push_back(StoryNode(owner, id, now - static_cast<int64_t>(itemCount - i) * 2'400, i % 4 == 3));
    }
    return Json{{"__typename", "GraphReel"},
                {"id", Id(owner.id)},
                {"can_reply", true},
                {"expiring_at", now + STORY_LIFETIME / 2},
                {"latest_reel_media", now - 2'400},
                {"seen", nullptr},
                {"owner", Owner(owner)},
                {"user", Owner(owner)},
                {"items", std::move(items)}};
}

// Puts the account's own reel, with its real viewers, ahead of the generated reels of the tray.
// Without stories of its own the account has no reel at all, so the first reel may belong to
// someone else.
Json Answers::OwnStories() const {
    const Scenario& data = _state.Data();
    Json reels = Json::array();
    if (!data.stories.empty()) {
        Json items = Json::array();
        for (const Story& story : data.stories) {
            Json item = StoryNode(data.me, story.id, story.takenAt, story.isVideo);
            Json viewers = Json::array();
            for (int64_t id : story.viewers) {
                if (const Account* viewer = _state.Find(id)) viewers.push_back({{"node", UserNode(*viewer)}});
            }
            // The size is read here because viewers is moved into the item below.
            const auto listed = static_cast<int64_t>(viewers.size());
            // Hidden viewers are counted but not listed: 2 listed and 3 hidden give a count of 5
            // with 2 edges and no next page, so the list can be shorter than its count.
            item["story_view_count"] = listed + story.hiddenViewers;
            item["edge_story_media_viewers"] = {{"count", listed + story.hiddenViewers},
                                                {"page_info", {{"has_next_page", false}, {"end_cursor", nullptr}}},
                                                {"edges", std::move(viewers)}};
            items.push_back(std::move(item));
        }
        // Zero items yields just the reel's outer members; the stories built above then take the
        // place of the empty list.
        Json own = ReelNode(data.me, 0);
        own["items"] = std::move(items);
        reels.push_back({{"node", std::move(own)}});
    }
    // The rest of the tray follows the signed-in account's own reel, as on the service's page. This query lists
    // viewers for every item; nobody sees another account's viewers, so theirs are empty.
    for (const TrayReel& reel : data.tray) {
        const Account* owner = _state.Find(reel.ownerId);
        if (!owner) continue;
        Json node = ReelNode(*owner, reel.itemCount);
        // The web client's tray: other reels' stories come from a request of their own.
        if (data.shapes.trayReelsWithoutItems) {
            // Only the items go; the reel's id and owner stay, which is what a caller needs to ask
            // Reels for the stories.
            node.erase("items");
            reels.push_back({{"node", std::move(node)}});
            continue;
        }
        for (Json& item : node["items"]) {
            // The shape holds for the whole answer, so leaving at the first item leaves every item
            // without the viewers member.
            if (data.shapes.othersItemsWithoutViewers) break;
            item["edge_story_media_viewers"] = {{"count", 0},
                                                {"page_info", {{"has_next_page", false}, {"end_cursor", nullptr}}},
                                                {"edges", Json::array()}};
        }
        reels.push_back({{"node", std::move(node)}});
    }
    return Json{{"data", {{"user", {{"feed_reels_tray", {{"edge_reels_tray_to_reel", {{"edges", std::move(reels)}}}}}}}}},
                {"status", "ok"}};
}

// Lists the reels of the tray without their items and without the account's own reel; an entry
// whose owner is unknown is skipped.
Json Answers::Tray() const {
    Json reels = Json::array();
    for (const TrayReel& reel : _state.Data().tray) {
        const Account* owner = _state.Find(reel.ownerId);
        if (!owner) continue;
        Json node = ReelNode(*owner, reel.itemCount);
        node.erase("items");
        reels.push_back({{"node", std::move(node)}});
    }
    return Json{{"data", {{"user", {{"feed_reels_tray", {{"edge_reels_tray_to_reel", {{"edges", std::move(reels)}}}}}}}}},
                {"status", "ok"}};
}

// Answers in the order of the requested ids, not that of the tray. An id that has no reel there is
// left out without an error, so the result can be shorter than the request.
Json Answers::Reels(const std::vector<int64_t>& reelIds) const {
    Json reels = Json::array();
    for (int64_t id : reelIds) {
        for (const TrayReel& reel : _state.Data().tray) {
            if (reel.ownerId != id) continue;
            if (const Account* owner = _state.Find(id)) reels.push_back(ReelNode(*owner, reel.itemCount));
            // One reel per requested id, even if the tray holds the same owner twice.
            break;
        }
    }
    return Json{{"data", {{"reels_media", std::move(reels)}}}, {"status", "ok"}};
}

Json Answers::TopSearch(std::string_view text) const {
    Json users = Json::array();
    int position = 0;
    for (const Account* account : _state.Search(text, 50)) {
        Json user = UserNode(*account);
        // The service names the id "pk" here; it is given as "id" too, which is what the web page reads, unless
        // the answer is in its newer shape.
        user["pk"] = Id(account->id);
        if (_state.Data().shapes.searchHitsByPk) {
            // In this shape pk is the only id of the hit, and whether the account is followed can
            // only be read from friendship_status.
            user.erase("id");
            user.erase("followed_by_viewer");
        }
        user["friendship_status"] = {{"following", _state.IsFollowing(account->id)},
                                     {"is_private", account->isPrivate},
                                     {"incoming_request", false},
                                     {"outgoing_request", false}};
        // Positions start at 0 and follow the order in which Search returned the accounts.
        users.push_back({{"position", position++}, {"user", std::move(user)}});
    }
    return Json{{"users", std::move(users)},
                {"places", Json::array()},
                {"hashtags", Json::array()},
                {"has_more", false},
                {"rank_token", "0.5"},
                {"clear_client_cache", false},
                {"status", "ok"}};
}

Json Answers::ActivityFeed() const {
    const Scenario& data = _state.Data();
    Json edges = Json::array();
    for (const Activity& activity : data.activity) {
        // The limit counts entries already written, so activities skipped below do not use it up.
        if (static_cast<int>(edges.size()) >= data.activityLimit) break;
        const Account* user = _state.Find(activity.userId);
        if (!user || _state.IsVanished(activity.userId)) continue;
        // A type that is neither follow nor comment is sent as a like.
        const char* typeName = activity.type == ACTIVITY_FOLLOW    ? "GraphFollowAggregatedStory"
                               : activity.type == ACTIVITY_COMMENT ? "GraphCommentMediaStory"
                                                                   : "GraphLikeAggregatedStory";
        Json node{{"__typename", typeName},
                  {"id", std::to_string(activity.timestamp) + "_" + Id(activity.userId)},
                  {"timestamp", activity.timestamp},
                  {"type", activity.type},
                  {"user", UserNode(*user)}};
        if (data.shapes.leanMembers) {
            // The lean shape sends a fractional time, 1700000000 as 1700000000.372, so a reader
            // that accepts only integers fails on it.
            node["timestamp"] = static_cast<double>(activity.timestamp) + 0.372;
            // The number changes while __typename still names a comment, so the two have to be
            // read independently.
            if (activity.type == ACTIVITY_COMMENT) node["type"] = 5;
            node["user"].erase("is_private");
            node["user"].erase("is_verified");
        }
        edges.push_back({{"node", std::move(node)}});
    }
    // The count is read before edges is moved away; a braced list is evaluated from left to right,
    // so these two members must keep their order.
    return Json{{"graphql",
                 {{"user",
                   {{"id", Id(data.me.id)},
                    {"activity_feed",
                     {{"timestamp", data.now},
                      {"edge_web_activity_feed", {{"count", edges.size()}, {"edges", std::move(edges)}}}}},
                    {"edge_follow_requests", {{"edges", Json::array()}}}}}}}};
}

// Assembles a page around the shared data. The later scripts are inserted as they are, so they
// must be complete script elements, such as AdditionalDataScript returns.
std::string Answers::Page(std::string_view title, const Json& sharedData, std::string_view laterScripts) {
    std::string page;
    page += "<!DOCTYPE html>\n<html lang=\"en\" class=\"no-js not-logged-in\">\n<head>\n<meta charset=\"utf-8\">\n";
    page += "<title>" + EscapeHtml(title) + "</title>\n</head>\n<body class=\"\">\n";
    // Script content is not entity-decoded by an HTML parser, so the JSON goes through its own
    // escaping and not through EscapeHtml, which would corrupt its quotes.
    page += "<script type=\"text/javascript\">window._sharedData = " + EscapeForScript(sharedData.dump()) +
            ";</script>\n";
    // This call reads the variable that the script above assigns, so the two must stay in this
    // order.
    page += "<script type=\"text/javascript\">window.__initialDataLoaded(window._sharedData);</script>\n";
    page += laterScripts;
    page += "</body>\n</html>\n";
    return page;
}

// Keeps the outline of Page but assigns no shared data, so a reader searching for it has to report
// that nothing was found.
std::string Answers::PageWithoutData(std::string_view title) {
    return "<!DOCTYPE html>\n<html lang=\"en\" class=\"no-js not-logged-in\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<title>" + EscapeHtml(title) + "</title>\n</head>\n<body class=\"\">\n"
           "<script type=\"text/javascript\">window.__bundleLoaded = true;</script>\n</body>\n</html>\n";
}

// Carries data outside the shared object, under a path made of the username. The name is placed in
// a single-quoted string unchanged, so it must contain no quote or backslash.
std::string Answers::AdditionalDataScript(std::string_view username, const Json& data) {
    return "<script type=\"text/javascript\">window.__additionalDataLoaded('/" + std::string(username) + "/'," +
           EscapeForScript(data.dump()) + ");</script>\n";
}

}  // namespace sim
