#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/ServiceState.h"

namespace sim {

using Json = nlohmann::ordered_json;

// Where a page starts; the simulator hands cursors out and reads them back, so they only have to look opaque.
struct Cursor {
    size_t offset = 0;
    int page = 0;
};
std::string EncodeCursor(std::string_view list, Cursor cursor);
// Empty text is the first page; nullopt for a cursor this list never handed out.
std::optional<Cursor> DecodeCursor(std::string_view list, std::string_view text);

// The service's answers, in the shapes its web page reads, built from the state as it is now. Picture addresses
// point back at the simulator's own origin.
class Answers {
public:
    Answers(const ServiceState& state, std::string origin) : _state(state), _origin(std::move(origin)) {}

    Json HomeSharedData() const;
    Json ProfileSharedData(const Account& account) const;
    // The profile as the profile page's data and the JSON endpoint carry it: "graphql" → "user" and "data" →
    // "user" hold this same object.
    Json ProfileUser(const Account& account) const;
    Json Username() const;
    // Followers (`edge` "edge_followed_by") or followings ("edge_follow") of `id`, one page. `last` tells whether
    // this page ends the listing.
    Json FollowPage(int64_t id, std::string_view edge, Cursor at, size_t first, bool& last) const;
    Json MediasPage(int64_t id, Cursor at, size_t first) const;
    Json OwnStories() const;
    Json Tray() const;
    Json Reels(const std::vector<int64_t>& reelIds) const;
    Json TopSearch(std::string_view text) const;
    Json ActivityFeed() const;
    // The likers ("edge_liked_by") or top-level comments ("edge_media_to_parent_comment") of the signed-in
    // account's post with this short code; an unknown code gives a null "shortcode_media".
    Json PostEdgePage(std::string_view shortcode, std::string_view edge, Cursor at, size_t first) const;
    // The liked feed from `start` on (the "max_id" handed out with the page before).
    Json LikedFeed(size_t start, size_t first) const;
    // Posts `id` is tagged in ("edge_user_to_photos_of_you"); only the signed-in account has any.
    Json TaggedPage(int64_t id, Cursor at, size_t first) const;

    // The HTML page that carries shared data in its script, the way the service's pages do; laterScripts go
    // after it.
    static std::string Page(std::string_view title, const Json& sharedData, std::string_view laterScripts = {});
    // A page as newer home pages are: no shared data at all.
    static std::string PageWithoutData(std::string_view title);
    // The script of newer profile pages that carries the profile: window.__additionalDataLoaded('/NAME/', {...}).
    static std::string AdditionalDataScript(std::string_view username, const Json& data);

private:
    Json UserNode(const Account& account) const;
    Json MediaNode(const Account& owner, const Post& post) const;
    Json ForeignNode(const ForeignPost& post) const;
    Json StoryNode(const Account& owner, const std::string& id, int64_t takenAt, bool isVideo) const;
    Json ReelNode(const Account& owner, int itemCount) const;
    Json Owner(const Account& account) const;
    std::string Picture(char kind, std::string_view key, int width) const;

    const ServiceState& _state;
    std::string _origin;
};

}  // namespace sim
