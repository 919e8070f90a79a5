#include "service/ServiceAnswers.h"

#include "service/json/JsonDocument.h"
#include "service/json/Mappings.h"

namespace orbilan::answers {

namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

// Follows the keys one after another. A missing key does not stop the loop: simdjson carries the
// error through the remaining lookups, and value() throws it at the end. The path must hold at
// least one key, since the first is read before the loop.
element At(object root, std::initializer_list<std::string_view> path) {
    auto key = path.begin();
    simdjson::simdjson_result<element> current = root[*key];
    for (++key; key != path.end(); ++key) current = current[*key];
    return current.value();
}

// Absent text becomes an empty string, so the paging loops can keep a plain string. A missing
// end_cursor key throws earlier, when the caller converts the lookup to an element.
std::string CursorText(element value) {
    std::optional<std::string> text;
    json::ReadValue(text, value);
    return text.value_or(std::string());
}

// The cursor matters only when there is a next page; the last page may come without one.
void ReadPageInfo(element info, std::string& endCursor, bool& hasNextPage) {
    hasNextPage = bool(info["has_next_page"]);
    endCursor = hasNextPage ? CursorText(info["end_cursor"]) : std::string();
}

// The "node" of an edge object, which mostly holds nothing else.
element EdgeNode(element edge) {
    object members = edge;
    auto first = members.begin();
    if (first != members.end() && json::detail::SameKey(first.key(), "node")) return first.value();
    return members["node"];
}

// Accounts are held by shared pointer because one record can sit in several lists, as the sorted
// viewer lists do.
template <class T>
std::shared_ptr<T> ReadShared(element value) {
    auto record = std::make_shared<T>();
    json::ReadValue(*record, value);
    return record;
}

// The service has no account 0: an id that is null or missing reads as 0, and such an entry cannot be told apart
// from any other account without an id. Taken for a real one it would turn up as a lost or new follower.
bool HasId(const Follower& account) { return account.Id != 0; }

// Number-like text of a scalar token, as a token reader would show it.
std::optional<std::string> TokenText(element value) {
    switch (value.type()) {
        case element_type::STRING: return std::string(value.get_string().value_unsafe());
        case element_type::BOOL: return std::string(value.get_bool().value_unsafe() ? "true" : "false");
        // Null yields no text, so FindAfterUsername passes over it with its flag unchanged.
        case element_type::NULL_VALUE: return std::nullopt;
        default: return json::NumberText(value);
    }
}

// Walks the tokens in document order; returns true once the result is found.
bool FindAfterUsername(element value, bool& previousWasUsername, std::optional<std::string>& result) {
    // Returns the token that follows the text "username", whether that text was a key or a value.
    // The flag is tested before it is set again, and it is shared by reference across the
    // recursion, so it carries over nesting levels. In {"form":{"username":"abc"}} the tokens are
    // form, username, abc, and abc is the result.
    auto visit = [&](std::string_view text) {
        if (previousWasUsername) {
            result = std::string(text);
            return true;
        }
        previousWasUsername = text == "username";
        return false;
    };
    switch (value.type()) {
        case element_type::OBJECT:
            for (auto [key, member] : object(value)) {
                // The key is visited before its member to keep document order; otherwise a value
                // would be tested before its own key had set the flag.
                if (visit(key)) return true;
                if (FindAfterUsername(member, previousWasUsername, result)) return true;
            }
            return false;
        case element_type::ARRAY:
            for (element item : array(value)) {
                if (FindAfterUsername(item, previousWasUsername, result)) return true;
            }
            return false;
        default: {
            std::optional<std::string> text = TokenText(value);
            return text && visit(*text);
        }
    }
}

}  // namespace

FollowerPage ReadFollowerPage(const std::string& body, std::string_view edgeName) {
    json::JsonDocument document(body);
    return json::Guarded([&] {
        object edge = At(document.Root(), {"data", "user", edgeName});
        FollowerPage page;
        array edges = edge["edges"];
        const std::size_t count = edges.size();
        page.entries.reserve(count);
        // One allocation for the page's records; each entry shares ownership of the block and points at its own
        // record, so lists still hold and compare records one by one.
        std::shared_ptr<Follower[]> records = std::make_shared_for_overwrite<Follower[]>(count);
        std::size_t i = 0;
        for (element item : edges) {
            element node = EdgeNode(item);
            Follower& account = records[i];
            json::ReadValue(account, node);
            // The page fails and is asked again: a listing with a hole would report a follower as lost.
            if (!HasId(account)) throw json::JsonException("An account of the page has no \"id\"");
            page.entries.emplace_back(records, &account);
            ++i;
        }
        ReadPageInfo(edge["page_info"], page.endCursor, page.hasNextPage);
        return page;
    });
}

namespace {

// A post's listing under "data" → "shortcode_media"; a post the service no longer has reads as nothing.
template <class T, class ReadNode>
CountedPage<T> ReadPostEdge(const std::string& body, std::string_view edgeName, ReadNode&& readNode) {
    json::JsonDocument document(body);
    return json::Guarded([&] {
        CountedPage<T> page;
        element media = At(document.Root(), {"data", "shortcode_media"});
        if (media.is_null()) return page;
        object edge = media[edgeName];
        element count = edge["count"];
        json::ReadValue(page.count, count);
        array edges = edge["edges"];
        page.entries.reserve(edges.size());
        for (element item : edges) page.entries.push_back(readNode(EdgeNode(item)));
        ReadPageInfo(edge["page_info"], page.endCursor, page.hasNextPage);
        return page;
    });
}

}  // namespace

CountedPage<FollowerPtr> ReadLikersPage(const std::string& body) {
    return ReadPostEdge<FollowerPtr>(body, "edge_liked_by", [](element node) {
        FollowerPtr account = ReadShared<Follower>(node);
        if (!HasId(*account)) throw json::JsonException("A liker of the page has no \"id\"");
        return account;
    });
}

CountedPage<PostComment> ReadCommentsPage(const std::string& body) {
    return ReadPostEdge<PostComment>(body, "edge_media_to_parent_comment", [](element node) {
        PostComment comment = json::ReadRecord<PostComment>(node);
        if (!comment.Id || !comment.Owner || !HasId(*comment.Owner)) {
            throw json::JsonException("A comment of the page has no \"id\" or owner");
        }
        return comment;
    });
}

CountedPage<Media> ReadTaggedPage(const std::string& body) {
    json::JsonDocument document(body);
    return json::Guarded([&] {
        object edge = At(document.Root(), {"data", "user", "edge_user_to_photos_of_you"});
        CountedPage<Media> page;
        element count = edge["count"];
        json::ReadValue(page.count, count);
        array edges = edge["edges"];
        page.entries.reserve(edges.size());
        for (element item : edges) {
            element node = EdgeNode(item);
            page.entries.push_back(json::ReadRecord<Media>(node));
        }
        ReadPageInfo(edge["page_info"], page.endCursor, page.hasNextPage);
        return page;
    });
}

CountedPage<LikedPost> ReadLikedFeed(const std::string& body) {
    json::JsonDocument document(body);
    return json::Guarded([&] {
        object root = document.Root();
        CountedPage<LikedPost> page;
        array items = root["items"];
        page.entries.reserve(items.size());
        for (element item : items) page.entries.push_back(json::ReadRecord<LikedPost>(item));
        page.count = static_cast<std::int64_t>(page.entries.size());
        bool more = false;
        if (auto member = root["more_available"]; !member.error()) {
            element value = member.value();
            json::ReadValue(more, value);
        }
        page.hasNextPage = more;
        if (more) page.endCursor = CursorText(root["next_max_id"]);
        return page;
    });
}

AuthModel ReadSignIn(std::string_view body) {
    json::JsonDocument document(body);
    return json::Guarded([&] {
        element verdict;
        if (document.Root()["authenticated"].get(verdict) != simdjson::SUCCESS || !verdict.is_bool()) {
            // The service's generic refusal: {"errors": ..., "error_type": "..."}, a verdict without the flag.
            element errorType;
            if (document.Root()["error_type"].get(errorType) == simdjson::SUCCESS && errorType.is_string()) {
                return AuthModel{};
            }
            throw json::JsonException("The sign-in answer has no \"authenticated\"");
        }
        element root = document.RootElement();
        return json::ReadRecord<AuthModel>(root);
    });
}

MediaPage ReadMediaPage(const std::string& body) {
    json::JsonDocument document(body);
    return json::Guarded([&] {
        object timeline = At(document.Root(), {"data", "user", "edge_owner_to_timeline_media"});
        MediaPage page;
        array edges = timeline["edges"];
        page.entries.reserve(edges.size());
        for (element item : edges) {
            element node = item["node"];
            page.entries.push_back(json::ReadRecord<Media>(node));
        }
        ReadPageInfo(timeline["page_info"], page.endCursor, page.hasNextPage);
        return page;
    });
}

User ReadProfile(std::string_view sharedData) {
    json::JsonDocument document(sharedData);
    return json::Guarded([&] {
        array pages = At(document.Root(), {"entry_data", "ProfilePage"});
        // Only the first profile page is used. An empty array gives an error that passes through
        // the two lookups and is thrown on conversion to element.
        element user = pages.at(0)["graphql"]["user"];
        return json::ReadRecord<User>(user);
    });
}

std::optional<User> ReadProfileIfPresent(std::string_view sharedData) {
    json::JsonDocument document(sharedData);
    return json::Guarded([&]() -> std::optional<User> {
        element user;
        if (document.Root().at_pointer("/entry_data/ProfilePage/0/graphql/user").get(user) != simdjson::SUCCESS) {
            return std::nullopt;
        }
        return json::ReadRecord<User>(user);
    });
}

std::optional<User> ReadLaterProfile(std::string_view data) {
    json::JsonDocument document(data);
    return json::Guarded([&]() -> std::optional<User> {
        element user;
        if (document.Root().at_pointer("/graphql/user").get(user) != simdjson::SUCCESS) return std::nullopt;
        return json::ReadRecord<User>(user);
    });
}

User ReadWebProfileInfo(std::string_view body) {
    json::JsonDocument document(body);
    return json::Guarded([&] {
        element user = At(document.Root(), {"data", "user"});
        return json::ReadRecord<User>(user);
    });
}

std::optional<std::string> ReadUsername(std::string_view body) {
    json::JsonDocument document(body);
    return json::Guarded([&] {
        bool previousWasUsername = false;
        std::optional<std::string> result;
        // Starts at the root element rather than an object, so any kind of JSON root can be
        // searched. If nothing follows "username", the result stays absent.
        FindAfterUsername(document.RootElement(), previousWasUsername, result);
        return result;
    });
}

std::vector<StoryItem> ReadOwnStories(std::string body, std::int64_t ownerId) {
    json::JsonDocument document(std::move(body));
    return json::Guarded([&] {
        std::vector<StoryItem> result;
        array reels = At(document.Root(), {"data", "user", "feed_reels_tray", "edge_reels_tray_to_reel", "edges"});
        for (element reel : reels) {
            // The web client's tray leaves out the items of reels whose stories it asks for later: such a reel
            // has no stories in this answer.
            object node = reel["node"];
            array items;
            if (node["items"].get(items) == simdjson::NO_SUCH_FIELD) continue;
            items = node["items"];
            for (element item : items) {
                StoryItem story = json::ReadRecord<StoryItem>(item);
                story.StoryViewers.emplace();
                // Items of other accounts may come without the member in newer answers: no listed viewers.
                element viewers;
                if (object(item)["edge_story_media_viewers"].get(viewers) == simdjson::SUCCESS) {
                    for (element viewer : array(viewers["edges"])) {
                        FollowerPtr account = ReadShared<Follower>(viewer["node"]);
                        if (HasId(*account)) story.StoryViewers->push_back(std::move(account));
                    }
                }
                // A story without an owner is a broken answer, not a story of someone else.
                if (!story.Owner) throw json::JsonException("A story has no \"owner\"");
                if (story.Owner->Id != ownerId) return result;
                result.push_back(std::move(story));
            }
        }
        return result;
    });
}

// Fills the caller's list directly, so the ids read before a broken reel remain there and
// GetOtherUserStories can cache them.
void ReadTrayReelIds(std::string_view body, std::vector<std::int64_t>& reelIds) {
    json::JsonDocument document(body);
    json::Guarded([&] {
        array reels = At(document.Root(), {"data", "user", "feed_reels_tray", "edge_reels_tray_to_reel", "edges"});
        for (element reel : reels) {
            std::int64_t id = 0;
            element idValue = reel["node"]["id"];
            // A null id is refused here with its own message, before the converter gets to see it.
            if (idValue.is_null()) throw json::JsonException("A reel has no id");
            PurpleParseStringConverter::Singleton.Read(id, idValue);
            reelIds.push_back(id);
        }
    });
}

void ReadFirstStoryOfReels(std::string_view body, std::vector<StoryItem>& stories) {
    json::JsonDocument document(body);
    json::Guarded([&] {
        array reels = At(document.Root(), {"data", "reels_media"});
        for (element reel : reels) {
            // A reel without items makes at(0) fail and ends the read; stories of earlier reels
            // stay in the list. The list is appended to, so the caller clears it first.
            element first = array(reel["items"]).at(0);
            stories.push_back(json::ReadRecord<StoryItem>(first));
        }
    });
}

FollowerList ReadSearchUsers(std::string_view body) {
    json::JsonDocument document(body);
    return json::Guarded([&] {
        FollowerList result;
        for (element hit : array(document.Root()["users"])) {
            element userValue = hit["user"];
            FollowerPtr account = ReadShared<Follower>(userValue);
            object user = userValue;
            // Newer answers name the id "pk" and tell the following in friendship_status only.
            element value;
            if (user["id"].error() == simdjson::NO_SUCH_FIELD && user["pk"].get(value) == simdjson::SUCCESS) {
                PurpleParseStringConverter::Singleton.Read(account->Id, value);
            }
            if (user["followed_by_viewer"].error() == simdjson::NO_SUCH_FIELD &&
                user.at_pointer("/friendship_status/following").get(value) == simdjson::SUCCESS && value.is_bool()) {
                account->FollowedByViewer = bool(value);
            }
            result.push_back(std::move(account));
        }
        return result;
    });
}

void ReadActivityFeed(std::string_view body, const std::function<void(FollowerPtr user, std::int64_t type)>& onEntry) {
    json::JsonDocument document(body);
    json::Guarded([&] {
        array edges = At(document.Root(), {"graphql", "user", "activity_feed", "edge_web_activity_feed", "edges"});
        for (element entry : edges) {
            element node = entry["node"];
            FollowerPtr user = ReadShared<Follower>(node["user"]);
            std::int64_t type = 0;
            element typeValue = node["type"];
            json::ReadValue(type, typeValue);
            // An activity whose account has no id names nobody; the rest of the feed still counts.
            if (HasId(*user)) onEntry(std::move(user), type);
        }
    });
}

}  // namespace orbilan::answers
