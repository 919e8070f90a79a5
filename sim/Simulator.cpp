#include "sim/Simulator.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "sim/Answers.h"
#include "sim/Codec.h"
#include "sim/HttpServer.h"
#include "sim/Pictures.h"
#include "sim/ServiceState.h"

namespace sim {

namespace {

// The .data() of these views is passed on as a C string further down. That works because each
// views a whole literal, which ends in a zero byte; a view of part of a string would not do.
constexpr std::string_view JSON_TYPE = "application/json; charset=utf-8";
constexpr std::string_view HTML_TYPE = "text/html; charset=utf-8";
// Counts cached pictures, not bytes. ServePicture empties the whole cache when it is reached.
constexpr size_t PICTURE_CACHE_LIMIT = 4096;

// What one request is answered with, before faults that change the body are applied.
struct Reply {
    int status = 200;
    std::string contentType{JSON_TYPE};
    // Kept as a tree until Handle has applied the faults that edit members; only then is it
    // written out as text.
    std::optional<Json> json;
    std::optional<std::string> pageTitle;  // set: the JSON is shared data embedded in an HTML page
    std::string laterScripts;               // scripts of the page after the shared data
    // Sent as it stands when json is empty. When json is set, Handle overwrites whatever is here.
    std::string body;
    // A list of pairs rather than a map, because one answer may carry several Set-Cookie headers.
    NameValues headers;
};

Reply JsonReply(int status, Json json) {
    Reply reply;
    reply.status = status;
    reply.json = std::move(json);
    return reply;
}

// Leaves json empty, so member faults do not touch such a reply and Handle sends the body
// unchanged. ServePicture also starts from this and then replaces the content type.
Reply HtmlReply(int status, std::string body) {
    Reply reply;
    reply.status = status;
    reply.contentType = HTML_TYPE;
    reply.body = std::move(body);
    return reply;
}

Reply Fail(int status, std::string_view message) {
    return JsonReply(status, Json{{"message", message}, {"status", "fail"}});
}

Reply NotFoundPage() {
    return HtmlReply(404, "<!DOCTYPE html><html><head><title>Page Not Found &bull; Instagram</title></head><body>"
                          "<h2>Sorry, this page isn't available.</h2></body></html>");
}

// The bodies the service sends with its error codes: JSON for rate limits, HTML pages otherwise.
Reply ErrorReply(int status) {
    if (status == 429) return Fail(429, "Please wait a few minutes before you try again.");
    if (status == 404) return NotFoundPage();
    if (status == 400 || status == 401 || status == 403) return Fail(status, "fail");
    return HtmlReply(status, "<!DOCTYPE html><html><head><title>Error</title></head><body><h1>" +
                                 std::to_string(status) + "</h1><p>Oops, an error occurred.</p></body></html>");
}

// Strips slashes from both ends: "/name/" gives "name" and "/" gives an empty view. The result
// points into the argument's characters, so it must not outlive them.
std::string_view Trimmed(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return path;
}

// Accepts a whole string of digits with an optional leading minus. An empty string, "12a", "+5", "
// 5" and anything outside the int64_t range give nullopt, since from_chars must succeed and also
// stop exactly at the end of the text.
std::optional<int64_t> ParseDecimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// GraphQL variables send ids and counts as JSON strings of digits; numbers are taken too.
std::optional<int64_t> NumberMember(const nlohmann::json& vars, const char* name) {
    // A missing member and one of the wrong type look the same to the caller. "first": "12" and
    // "first": 12 both give 12, while 12.5, null and "x" give nullopt.
    if (!vars.contains(name)) return std::nullopt;
    const auto& value = vars.at(name);
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_string()) return ParseDecimal(value.get<std::string>());
    return std::nullopt;
}

// Maps method and path to an endpoint. A known path asked for with the wrong method is Unknown,
// which Serve answers with the 404 page. The order matters at the end: a GET for any single path
// segment counts as a profile, so fixed one-segment routes have to be tested before that.
Endpoint Classify(const std::string& method, std::string_view path, const RecordedRequest& request) {
    const bool get = method == "GET";
    const bool post = method == "POST";
    if (path == "/" || path == "/accounts/login/") return get ? Endpoint::Home : Endpoint::Unknown;
    if (path == "/accounts/login/ajax/") return post ? Endpoint::Login : Endpoint::Unknown;
    if (path == "/accounts/login/ajax/two_factor/") return post ? Endpoint::TwoFactorLogin : Endpoint::Unknown;
    if (path == "/accounts/send_two_factor_login_sms/") return post ? Endpoint::TwoFactorResend : Endpoint::Unknown;
    // Taken with any method and any remainder; ServeChallenge compares the full path and tells GET
    // from the rest.
    if (path.starts_with("/challenge/")) return Endpoint::Challenge;
    if (path == "/accounts/activity/") return get ? Endpoint::Activity : Endpoint::Unknown;
    if (path == "/web/search/topsearch/") return get ? Endpoint::TopSearch : Endpoint::Unknown;
    if (path == "/api/v1/users/web_profile_info/") return get ? Endpoint::WebProfileInfo : Endpoint::Unknown;
    if (path == "/api/v1/feed/liked/") return get ? Endpoint::LikedFeed : Endpoint::Unknown;
    if (path.starts_with("/pics/")) return get ? Endpoint::Picture : Endpoint::Unknown;
    if (path.starts_with("/web/friendships/")) {
        if (!post) return Endpoint::Unknown;
        // The two suffixes cannot be confused: in "/unfollow/" the character before "follow/" is
        // an n, not a slash.
        if (path.ends_with("/unfollow/")) return Endpoint::Unfollow;
        if (path.ends_with("/follow/")) return Endpoint::Follow;
        return Endpoint::Unknown;
    }
    if (path == "/graphql/query/" || path == "/graphql/query") {
        if (!get) return Endpoint::Unknown;
        // All GraphQL queries share one path and differ only in these parameters. The hash is
        // compared first, so a known query_hash wins over a query_id sent along with it.
        const auto hash = request.Query("query_hash").value_or("");
        const auto id = request.Query("query_id").value_or("");
        if (hash == USERNAME_QUERY_HASH) return Endpoint::Username;
        if (hash == FOLLOWERS_QUERY_HASH) return Endpoint::Followers;
        if (hash == FOLLOWINGS_QUERY_HASH) return Endpoint::Followings;
        if (hash == MEDIAS_QUERY_HASH) return Endpoint::Medias;
        if (hash == MEDIA_LIKES_QUERY_HASH) return Endpoint::MediaLikes;
        if (hash == MEDIA_COMMENTS_QUERY_HASH) return Endpoint::MediaComments;
        if (hash == TAGGED_QUERY_HASH) return Endpoint::Tagged;
        if (hash == OWN_STORIES_QUERY_HASH) return Endpoint::OwnStories;
        if (id == TRAY_QUERY_ID) return Endpoint::Tray;
        if (id == REELS_QUERY_ID) return Endpoint::Reels;
        return Endpoint::Unknown;
    }
    const auto name = Trimmed(path);
    // "/name" and "/name/" are profiles, while "/name/tagged/" still has an inner slash after
    // trimming and is Unknown.
    if (get && !name.empty() && name.find('/') == std::string_view::npos) return Endpoint::Profile;
    return Endpoint::Unknown;
}

// The path segment between "/web/friendships/" and the action.
std::string FriendshipTarget(std::string_view path) {
    // The path must begin with this prefix, as removing more characters than a view has is
    // undefined. Both callers ask only for Follow and Unfollow, for which Classify has checked it.
    // "/web/friendships/123/follow/" gives "123"; "/web/friendships/follow/" gives "follow", which
    // later fails to parse as an id.
    path.remove_prefix(std::string_view("/web/friendships/").size());
    return std::string(path.substr(0, path.find('/')));
}

}  // namespace

// Everything the server threads and the public methods share. No two of the mutexes are ever held
// together here, and none is recursive, so code running under stateMutex must not call a public
// Simulator method that takes it again.
struct Simulator::Impl {
    // Members are initialised in the order of their declaration, so mediaPageDelay is read from
    // the scenario before the scenario is moved into state. Declaring state first would read from
    // a moved-from object.
    explicit Impl(Scenario scenario, SimulatorOptions opts)
        : options(opts), mediaPageDelay(scenario.mediaPageDelayMs), state(std::move(scenario)) {
        for (const Fault& fault : state.Data().faults) faults.Add(fault);
    }

    SimulatorOptions options;
    const std::chrono::milliseconds mediaPageDelay;  // read without the state's lock
    mutable std::mutex stateMutex;  // guards state
    ServiceState state;
    FaultBook faults;

    mutable std::mutex requestsMutex;  // guards requests and nextSequence
    // Each entry carries its sequence number because positions are not stable: ClearRequests may
    // empty the log while a request is still being answered.
    std::vector<std::pair<uint64_t, RecordedRequest>> requests;
    uint64_t nextSequence = 0;

    std::mutex hangMutex;  // guards stopping and hangGeneration
    std::condition_variable hangReleased;
    bool stopping = false;
    // Goes up by one with each release. A pause compares it with the value it saw at its start, so
    // it needs no flag that someone would have to reset.
    uint64_t hangGeneration = 0;

    std::mutex picturesMutex;  // guards pictures
    std::unordered_map<std::string, std::string> pictures;

    HttpServer server;
    std::thread thread;
    // Atomic because Port and Origin may be called from any thread without a lock.
    std::atomic<int> port{0};
    std::string origin;  // written before the server thread starts, read-only afterwards

    void Handle(const httplib::Request& req, httplib::Response& res);
    void HandleAdmin(const httplib::Request& req, httplib::Response& res);
    // Serve and the Serve functions it calls read and change state without locking; the caller
    // must hold stateMutex. ServePicture is the exception: it uses no state and is called without
    // that lock.
    Reply Serve(Endpoint endpoint, const RecordedRequest& request);
    Reply ServeLogin(const RecordedRequest& request);
    Reply ServeTwoFactor(Endpoint endpoint, const RecordedRequest& request);
    Reply ServeChallenge(const RecordedRequest& request);
    Reply TwoFactorRequired(int status);
    Reply SignedIn(Json answer);
    bool TokenChecked(const RecordedRequest& request) const;
    Reply ServePaged(Endpoint endpoint, const RecordedRequest& request);
    Reply ServeEngagementPage(Endpoint endpoint, const RecordedRequest& request);
    Reply ServePicture(const std::string& path);
    void FaultKeys(Endpoint endpoint, const RecordedRequest& request, int& page, std::string& key) const;
    uint64_t Record(RecordedRequest request);
    void SetStatus(uint64_t sequence, int status, double answerSeconds);
    // Waits until released or stopping; with `releasable` false only stopping ends it early.
    void Pause(std::chrono::nanoseconds limit, bool releasable);
    void ReleaseHangs();
};

// Ends the releasable pauses that are already waiting. A pause that begins afterwards records the
// new generation and waits in full.
void Simulator::Impl::ReleaseHangs() {
    {
        std::lock_guard lock(hangMutex);
        ++hangGeneration;
    }
    hangReleased.notify_all();
}

// Blocks the calling server thread for up to `limit`. With the generation at 3, a release makes it
// 4 and the pauses that started at 3 end, while one started at 4 goes on. Once stopping is set, it
// returns at once. Call it without stateMutex, or every other request would wait too.
void Simulator::Impl::Pause(std::chrono::nanoseconds limit, bool releasable) {
    std::unique_lock lock(hangMutex);
    const uint64_t generation = hangGeneration;
    hangReleased.wait_for(lock, limit,
                          [&] { return stopping || (releasable && hangGeneration != generation); });
}

// Returns the number by which SetStatus finds the entry again.
uint64_t Simulator::Impl::Record(RecordedRequest request) {
    std::lock_guard lock(requestsMutex);
    const uint64_t sequence = nextSequence++;
    requests.emplace_back(sequence, std::move(request));
    return sequence;
}

void Simulator::Impl::SetStatus(uint64_t sequence, int status, double answerSeconds) {
    std::lock_guard lock(requestsMutex);
    // Searches from the back, since a request being answered is normally among the newest. If the
    // log was cleared in the meantime nothing matches and the call has no effect.
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
        if (it->first == sequence) {
            it->second.status = status;
            it->second.answerSeconds = answerSeconds;
            return;
        }
    }
}

// Works out what a fault can be matched against: a page number, and a key whose meaning depends on
// the endpoint. Both are reset first, so an endpoint without a case, or a request with unusable
// variables, yields page 0 and an empty key. Nothing is rejected here; Serve reports bad input
// later.
void Simulator::Impl::FaultKeys(Endpoint endpoint, const RecordedRequest& request, int& page, std::string& key) const {
    page = 0;
    key.clear();
    switch (endpoint) {
        case Endpoint::Followers:
        case Endpoint::Followings:
        case Endpoint::Medias: {
            // With exceptions turned off, malformed or missing JSON gives a discarded value, which
            // is not an object and so fails the test below. The same call is used wherever
            // variables are read.
            const auto vars = nlohmann::json::parse(request.Query("variables").value_or(""), nullptr, false);
            if (vars.is_object() && vars.contains("after") && vars.at("after").is_string()) {
                // For these lists the key is the cursor itself, so a first request, which has
                // none, keeps page 0 and an empty key.
                key = vars.at("after").get<std::string>();
                // These names must match the ones ServePaged uses for decoding, or a page number
                // would not be found for cursors that are valid there.
                const std::string_view list = endpoint == Endpoint::Followers    ? "edge_followed_by"
                                              : endpoint == Endpoint::Followings ? "edge_follow"
                                                                                 : "medias";
                if (const auto cursor = DecodeCursor(list, key)) page = cursor->page;
            }
            break;
        }
        case Endpoint::MediaLikes:
        case Endpoint::MediaComments: {
            // The short code is the key, so a fault can hit one post's likers or comments.
            const auto vars = nlohmann::json::parse(request.Query("variables").value_or(""), nullptr, false);
            if (!vars.is_object() || !vars.contains("shortcode") || !vars.at("shortcode").is_string()) break;
            key = vars.at("shortcode").get<std::string>();
            if (vars.contains("after") && vars.at("after").is_string()) {
                // The list name of a post's cursor includes its short code, for example
                // "edge_liked_by|abc". ServeEngagementPage builds the same string, and the two
                // have to stay alike.
                const std::string list = (endpoint == Endpoint::MediaLikes ? "edge_liked_by|" : "edge_media_to_parent_comment|") + key;
                if (const auto cursor = DecodeCursor(list, vars.at("after").get<std::string>())) page = cursor->page;
            }
            break;
        }
        case Endpoint::LikedFeed:
            if (const auto cursor = DecodeCursor("liked", request.Query("max_id").value_or(""))) {
                // This cursor is used for its offset, so the page is derived: offset 24 with 12
                // posts a page is page 2. The lower bound of 1 avoids a division by zero when the
                // scenario sets no page size.
                page = static_cast<int>(cursor->offset / static_cast<size_t>(std::max(state.Data().mediaPageSize, 1)));
            }
            break;
        // From here on the key is the name, id or search text the request asks for, and the page
        // stays 0.
        case Endpoint::Profile: key = std::string(Trimmed(request.path)); break;
        case Endpoint::Follow:
        case Endpoint::Unfollow: key = FriendshipTarget(request.path); break;
        case Endpoint::TopSearch: key = request.Query("query").value_or(""); break;
        case Endpoint::WebProfileInfo: key = request.Query("username").value_or(""); break;
        default: break;
    }
}

// Answers one request on a server thread. The steps are ordered: log it, find its fault, drop or
// delay, build the reply, damage the JSON tree, write it as text, damage the text, wait out the
// fixed page time, then send and note the result.
void Simulator::Impl::Handle(const httplib::Request& req, httplib::Response& res) {
    // Admin requests leave before the log and the faults, so they do not appear in Requests and
    // cannot be hit by a fault meant for the client.
    if (req.path.starts_with("/__sim/")) return HandleAdmin(req, res);
    const auto arrived = std::chrono::steady_clock::now();

    RecordedRequest request;
    request.method = req.method;
    request.path = req.path;
    request.target = req.target;
    const size_t question = req.target.find('?');
    // Decoded from the raw target. A target ending in "?" is fine: the substring is then empty.
    if (question != std::string::npos) request.query = DecodeForm(std::string_view(req.target).substr(question + 1));
    request.headers = HttpServer::CurrentHeaders();
    for (const auto& [name, value] : request.headers) {
        // Header names do not depend on case, so "cookie" must be found as well. Cookies from
        // several such headers are collected in one list.
        if (strcasecmp(name.c_str(), "Cookie") == 0) {
            for (auto& cookie : ParseCookies(value)) request.cookies.push_back(std::move(cookie));
        }
    }
    request.body = req.body;
    const Endpoint endpoint = Classify(req.method, req.path, request);
    request.endpoint = endpoint;
    // Logged before any fault takes effect, so a request that is dropped or left hanging still
    // shows up in Requests. A copy is stored, as the request is needed below.
    const uint64_t sequence = Record(request);

    int page = 0;
    std::string key;
    FaultKeys(endpoint, request, page, key);
    const std::optional<Fault> fault = faults.Take(endpoint, page, key);
    if (fault && (fault->kind == FaultKind::Drop || fault->kind == FaultKind::Hang)) {
        // A hang is a drop that waits first: until it is released, the server stops, or hangLimit
        // has passed. Both kinds return before SetStatus, so their log entry keeps its initial
        // status and time.
        if (fault->kind == FaultKind::Hang) Pause(options.hangLimit, true);
        HttpServer::DropCurrentConnection();
        return;
    }
    // Not releasable: ReleaseHangs leaves delays alone, and only Stop cuts them short. The request
    // is then answered in the normal way.
    if (fault && fault->kind == FaultKind::Delay) Pause(std::chrono::milliseconds(fault->delayMs), false);
    // Taken after the delay fault, so an injected delay comes on top of the fixed page time
    // instead of being absorbed by it.
    const auto pageDue = std::chrono::steady_clock::now() + mediaPageDelay;

    Reply reply;
    if (fault && fault->kind == FaultKind::Status) {
        reply = ErrorReply(fault->status);
    } else if (fault && fault->kind == FaultKind::RateLimit) {
        // Only 400 is taken over from the fault; every other status, an unset one included,
        // becomes 429.
        reply = Fail(fault->status == 400 ? 400 : 429, "Please wait a few minutes before you try again.");
        if (fault->retryAfter > 0) reply.headers.emplace_back("Retry-After", std::to_string(fault->retryAfter));
    } else if (fault && fault->kind == FaultKind::NotJson) {
        // Status 200 with an HTML body, so a client that looks at the status alone would try to
        // parse this as JSON.
        reply = HtmlReply(200,
                          "<!DOCTYPE html><html><head><title>Instagram</title></head><body>"
                          "<p>Please wait a few minutes before you try again.</p></body></html>");
    } else if (endpoint == Endpoint::Picture) {
        reply = ServePicture(req.path);
    } else {
        // Held only while the answer is built. The reply owns its JSON, so writing it out and
        // waiting below happen without blocking other requests.
        std::lock_guard lock(stateMutex);
        reply = Serve(endpoint, request);
    }

    // Edits the tree, so it must come before the text is produced. Replies without JSON, such as
    // the 404 page, pass through unchanged.
    if (fault && reply.json && (fault->kind == FaultKind::NullMember || fault->kind == FaultKind::MissingMember)) {
        ApplyMemberFault(*reply.json, fault->member, fault->kind == FaultKind::MissingMember);
    }
    // Odd values take two steps: the member is marked in the tree here, and the mark is replaced
    // in the finished text below. Both need the same condition, or a mark could be left in the
    // body.
    const bool odd = fault && reply.json && fault->kind == FaultKind::OddMember;
    if (odd) MarkOddMember(*reply.json, fault->member);
    if (reply.json) {
        if (reply.pageTitle) {
            // The page embeds the JSON as it is after the member faults, so those faults reach
            // profile and home pages too.
            reply.body = Answers::Page(*reply.pageTitle, *reply.json, reply.laterScripts);
            reply.contentType = HTML_TYPE;
        } else {
            reply.body = reply.json->dump();
        }
    }
    if (odd) PlaceOddValues(reply.body, fault->odd);
    // Last of the body changes, so it cuts the final text: 1001 bytes become 500. The length sent
    // is that of the shortened body, so the HTTP answer is complete and only its content breaks
    // off.
    if (fault && fault->kind == FaultKind::Truncated) reply.body.resize(reply.body.size() / 2);

    // A post page takes its fixed time, the building of its answer included, so that a measurement of the
    // client against it is not blurred by how fast this machine builds JSON.
    if (endpoint == Endpoint::Medias && mediaPageDelay.count() > 0) {
        const auto now = std::chrono::steady_clock::now();
        // Waits only for what is left: with a page time of 200 ms and 30 ms spent on the answer,
        // it waits 170 ms. An answer that took longer goes out at once.
        if (pageDue > now) Pause(pageDue - now, false);
    }

    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.headers.emplace(name, value);
    res.set_content(std::move(reply.body), reply.contentType.c_str());
    // The time runs from arrival and includes every pause above, but not the sending, which the
    // library does after this function returns.
    SetStatus(sequence, reply.status,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - arrived).count());
}

// Expects stateMutex to be held. Home, sign-in and challenge requests come first because they must
// work without a session; everything after the session check is for signed-in clients only.
Reply Simulator::Impl::Serve(Endpoint endpoint, const RecordedRequest& request) {
    const Answers answers(state, origin);
    if (endpoint == Endpoint::Home) {
        Reply reply = JsonReply(200, answers.HomeSharedData());
        reply.pageTitle = "Instagram";
        // Replaces the whole reply, title and JSON included, so Handle sends the plain page. The
        // cookies are added afterwards and go out either way; a client needs the token from them
        // to sign in.
        if (state.Data().shapes.homeWithoutSharedData) reply = HtmlReply(200, Answers::PageWithoutData("Instagram"));
        reply.headers.emplace_back("Set-Cookie", "csrftoken=" + state.Data().csrfToken +
                                                     "; Max-Age=31449600; Path=/; SameSite=Lax");
        reply.headers.emplace_back("Set-Cookie", "mid=Y2ltdWxhdG9y; Max-Age=63072000; Path=/; SameSite=Lax");
        for (const std::string& line : options.homeCookies) reply.headers.emplace_back("Set-Cookie", line);
        return reply;
    }
    if (endpoint == Endpoint::Login) return ServeLogin(request);
    if (endpoint == Endpoint::TwoFactorLogin || endpoint == Endpoint::TwoFactorResend) {
        return ServeTwoFactor(endpoint, request);
    }
    if (endpoint == Endpoint::Challenge) return ServeChallenge(request);
    if (endpoint == Endpoint::Unknown) return NotFoundPage();

    const auto session = request.Cookie("sessionid");
    if (!session || !state.HasSession(*session)) {
        // The service's answer to a visitor who is not signed in (any more).
        if (endpoint == Endpoint::Username && session && state.Data().sessions.expiredAsVisitor) {
            return JsonReply(200, Json{{"data", {{"user", nullptr}}}, {"status", "ok"}});
        }
        if (endpoint != Endpoint::Profile) return Fail(403, "login_required");
        Reply reply = HtmlReply(302, "");
        // Profiles are pages, so a visitor is redirected instead of getting a JSON error: "/name/"
        // leads to "/accounts/login/?next=/name/".
        reply.headers.emplace_back("Location", "/accounts/login/?next=/" + std::string(Trimmed(request.path)) + "/");
        return reply;
    }

    switch (endpoint) {
        case Endpoint::Username: return JsonReply(200, answers.Username());
        case Endpoint::Profile: {
            const Account* account = state.FindByUsername(PercentDecode(Trimmed(request.path), true));
            if (!account) return NotFoundPage();
            Reply reply = JsonReply(200, answers.ProfileSharedData(*account));
            reply.pageTitle = account->fullName + " (@" + account->username + ") \xE2\x80\xA2 Instagram photos and videos";
            if (state.Data().shapes.profile == AnswerShapes::Profile::LaterScript) {
                // In this shape the page also carries the user in a script after the shared data;
                // Handle passes these scripts on when it builds the page.
                reply.laterScripts = Answers::AdditionalDataScript(
                    account->username, Json{{"graphql", {{"user", answers.ProfileUser(*account)}}}});
            }
            return reply;
        }
        case Endpoint::WebProfileInfo: {
            // The service's web client sends its application id with this request and the service insists on it.
            if (!request.Header("x-ig-app-id")) return Fail(400, "useragent mismatch");
            const Account* account = state.FindByUsername(request.Query("username").value_or(""));
            if (!account || state.IsVanished(account->id)) return JsonReply(404, Json{{"status", "fail"}});
            return JsonReply(200, Json{{"data", {{"user", answers.ProfileUser(*account)}}}, {"status", "ok"}});
        }
        case Endpoint::Followers:
        case Endpoint::Followings:
        case Endpoint::Medias: return ServePaged(endpoint, request);
        case Endpoint::MediaLikes:
        case Endpoint::MediaComments:
        case Endpoint::Tagged: return ServeEngagementPage(endpoint, request);
        case Endpoint::LikedFeed: {
            if (!request.Header("x-ig-app-id")) return Fail(400, "useragent mismatch");
            const auto maxId = request.Query("max_id").value_or("");
            const auto cursor = DecodeCursor("liked", maxId);
            if (!cursor) return Fail(400, "invalid max_id");
            return JsonReply(200, answers.LikedFeed(cursor->offset, static_cast<size_t>(state.Data().mediaPageSize)));
        }
        case Endpoint::OwnStories:
            // A run asks for the stories first: the next state is in place from its first request on, so the
            // stories of a run change along with its followers.
            if (state.Data().autoAdvance == AutoAdvance::FollowerListing && state.StartsNewFollowerListing()) {
                state.AdvanceRun();
            }
            return JsonReply(200, Answers(state, origin).OwnStories());
        case Endpoint::Tray: return JsonReply(200, answers.Tray());
        case Endpoint::Reels: {
            const auto vars = nlohmann::json::parse(request.Query("variables").value_or(""), nullptr, false);
            if (!vars.is_object() || !vars.contains("reel_ids") || !vars.at("reel_ids").is_array()) {
                return Fail(400, "invalid variables");
            }
            std::vector<int64_t> ids;
            // Ids may be numbers or strings of digits, and other elements are skipped without an
            // error: ["12", 7, "x"] asks for 12 and 7.
            for (const auto& id : vars.at("reel_ids")) {
                if (id.is_number_integer()) ids.push_back(id.get<int64_t>());
                if (id.is_string()) {
                    if (const auto parsed = ParseDecimal(id.get<std::string>())) ids.push_back(*parsed);
                }
            }
            return JsonReply(200, answers.Reels(ids));
        }
        case Endpoint::TopSearch: return JsonReply(200, answers.TopSearch(request.Query("query").value_or("")));
        case Endpoint::Follow:
        case Endpoint::Unfollow: {
            // Following needs the token header as the service's page sends it; the web page's unfollow goes out
            // with cookies only, so it is taken on the session alone.
            if (endpoint == Endpoint::Follow) {
                const auto header = request.Header("X-CSRFToken");
                if (!header || *header != state.Data().csrfToken) return Fail(403, "CSRF token missing or incorrect");
            }
            const auto id = ParseDecimal(FriendshipTarget(request.path));
            // A path without a numeric id gets the same 404 page as an id that the state refuses
            // or does not know.
            if (!id) return NotFoundPage();
            const Account* account = state.Find(*id);
            const bool done = endpoint == Endpoint::Follow ? state.Follow(*id) : state.Unfollow(*id);
            if (!done || !account) return NotFoundPage();
            if (endpoint == Endpoint::Unfollow) return JsonReply(200, Json{{"status", "ok"}});
            return JsonReply(200, Json{{"result", account->isPrivate ? "requested" : "following"}, {"status", "ok"}});
        }
        case Endpoint::Activity: return JsonReply(200, answers.ActivityFeed());
        default: return NotFoundPage();
    }
}

// Sign-in requests must carry the token twice, in the X-CSRFToken header and in the csrftoken
// cookie, and both must equal the scenario's token. A client gets the cookie from the home page,
// so it has to load that first.
bool Simulator::Impl::TokenChecked(const RecordedRequest& request) const {
    const std::string& token = state.Data().csrfToken;
    const auto header = request.Header("X-CSRFToken");
    const auto cookie = request.Cookie("csrftoken");
    return header && cookie && *header == token && *cookie == token;
}

// The common end of the three ways to sign in: password, two-factor code and challenge code.
// Callers have done all their checks before, since this opens a session unconditionally.
Reply Simulator::Impl::SignedIn(Json answer) {
    // NoteSignIn comes first in the condition so that it is called for every sign-in, whatever the
    // scenario's autoAdvance says. The run advances before the new session is opened.
    if (state.NoteSignIn() && state.Data().autoAdvance == AutoAdvance::Login) state.AdvanceRun();
    // A lifetime of zero or less means none was set, and the cookie then gets 365 days.
    const int lifetime = state.Data().sessions.lifetimeSeconds > 0 ? state.Data().sessions.lifetimeSeconds : 31536000;
    const Account& me = state.Data().me;
    Reply reply = JsonReply(200, std::move(answer));
    reply.headers.emplace_back("Set-Cookie", "sessionid=" + state.OpenSession() + "; Max-Age=" +
                                                 std::to_string(lifetime) + "; Path=/; HttpOnly; SameSite=Lax");
    reply.headers.emplace_back("Set-Cookie", "ds_user_id=" + std::to_string(me.id) + "; Max-Age=7776000; Path=/");
    return reply;
}

// Opens a new two-factor attempt and describes it. The login answers with 400 and a resend with
// 200, which also switches the status text between "fail" and "ok". The scenario must have
// twoFactor set, as it is dereferenced without a test; both callers have made sure of that.
Reply Simulator::Impl::TwoFactorRequired(int status) {
    const TwoFactor& twoFactor = *state.Data().twoFactor;
    std::string phone;
    // Digits become stars and everything else stays, so positions match the original: "+1 555
    // 0123" turns into "+* *** ****", and the loop below makes it "+* *** **23".
    for (char c : twoFactor.phone) phone += (c >= '0' && c <= '9') ? '*' : c;
    // Only the last two digits are shown.
    for (size_t i = phone.size(), shown = 0; i-- > 0 && shown < 2;) {
        if (phone[i] == '*') {
            phone[i] = twoFactor.phone[i];
            ++shown;
        }
    }
    Json info{{"username", state.Data().me.username},
              {"sms_two_factor_on", twoFactor.sms},
              {"totp_two_factor_on", twoFactor.app},
              {"obfuscated_phone_number", twoFactor.sms ? Json(phone) : Json(nullptr)},
              {"two_factor_identifier", state.OpenTwoFactorAttempt()},
              {"show_messenger_code_option", false},
              {"show_new_login_screen", true},
              {"show_trusted_device_option", true}};
    return JsonReply(status, Json{{"message", ""},
                                  {"two_factor_required", true},
                                  {"two_factor_info", std::move(info)},
                                  {"phone_verification_settings",
                                   {{"max_sms_count", 2}, {"resend_sms_delay_sec", 60}}},
                                  {"status", status == 200 ? "ok" : "fail"},
                                  {"error_type", "two_factor_required"}});
}

// The order of the checks decides which error a client sees: token, missing fields, unknown name,
// disabled account, wrong password, two-factor, confirmation. A disabled account is therefore
// reported even when the password is wrong.
Reply Simulator::Impl::ServeLogin(const RecordedRequest& request) {
    if (!TokenChecked(request)) return Fail(403, "CSRF token missing or incorrect");

    std::optional<std::string> username;
    std::optional<std::string> password;
    for (const auto& [name, value] : DecodeForm(request.body)) {
        // If a field is sent twice, the first one counts.
        if (name == "username" && !username) username = value;
        if (name == "password" && !password) password = value;
    }
    if (!username || !password) return Fail(400, "missing username or password");

    const Account& me = state.Data().me;
    // Compares addresses: the only account that can sign in is the scenario's own, so a name that
    // belongs to some other account is answered like an unknown one.
    if (state.FindByUsername(*username) != &me) {
        return JsonReply(200, Json{{"user", false}, {"authenticated", false}, {"status", "ok"}});
    }
    if (state.Data().blocked) {
        return JsonReply(400, Json{{"message", "Your account has been disabled for violating our terms."},
                                   {"error_type", "inactive_user"},
                                   {"status", "fail"}});
    }
    if (*password != state.Data().password) {
        // Two shapes of the same refusal, both with status 200: an error object, or a known user
        // who is not authenticated.
        if (state.Data().shapes.loginErrorObject) {
            return JsonReply(200, Json{{"errors", {{"error", Json::array({"Sorry, your password was incorrect."})}}},
                                       {"error_type", "bad_password"},
                                       {"status", "ok"}});
        }
        return JsonReply(200, Json{{"user", true}, {"authenticated", false}, {"status", "ok"}});
    }
    // Tested before the confirmation, so an account that has both set is asked for its two-factor
    // code here.
    if (state.Data().twoFactor) return TwoFactorRequired(400);
    if (state.Data().confirmation && !state.SignInConfirmed()) {
        // The URL must be built exactly like the path ServeChallenge expects, since that one
        // compares the whole string.
        return JsonReply(400, Json{{"message", "checkpoint_required"},
                                   {"checkpoint_url", "/challenge/" + std::to_string(me.id) + "/" +
                                                          state.ChallengeNonce() + "/"},
                                   {"lock", false},
                                   {"flow_render_type", 0},
                                   {"status", "fail"}});
    }
    return SignedIn(Json{{"user", true},
                         {"userId", std::to_string(me.id)},
                         {"authenticated", true},
                         {"oneTapPrompt", true},
                         {"status", "ok"}});
}

// Handles both entering a code and asking for a new text message. Either way the request must name
// the scenario's own account and an attempt that is still open.
Reply Simulator::Impl::ServeTwoFactor(Endpoint endpoint, const RecordedRequest& request) {
    if (!TokenChecked(request)) return Fail(403, "CSRF token missing or incorrect");
    const NameValues form = DecodeForm(request.body);
    // Gives the first field of that name, or an empty string if there is none.
    auto field = [&](std::string_view name) -> std::string {
        for (const auto& [key, value] : form) {
            if (key == name) return value;
        }
        return {};
    };
    const auto& twoFactor = state.Data().twoFactor;
    const std::string identifier = field("identifier");
    if (!twoFactor || state.FindByUsername(field("username")) != &state.Data().me || identifier.empty()) {
        return Fail(400, "invalid parameters");
    }
    const ServiceState::Attempt attempt = state.TwoFactorAttempt(identifier);
    if (attempt != ServiceState::Attempt::Open) {
        return JsonReply(400, Json{{"message", "This code is no longer valid. Please request a new one."},
                                   {"error_type", "invalid_identifier"},
                                   {"status", "fail"}});
    }
    if (endpoint == Endpoint::TwoFactorResend) {
        // Only text messages can be sent again; an app makes its own codes.
        if (!twoFactor->sms) return Fail(400, "sms_two_factor_off");
        // The old identifier is closed before a new attempt is opened, so the client has to go on
        // with the identifier from this answer.
        state.CloseTwoFactorAttempt(identifier);
        return TwoFactorRequired(200);
    }
    if (field("verificationCode") != twoFactor->code) {
        // The attempt stays open after a wrong code, so the client can try again with the same
        // identifier.
        return JsonReply(400, Json{{"message", "Please check the security code and try again."},
                                   {"error_type", "sms_code_validation_code_invalid"},
                                   {"status", "fail"}});
    }
    // An identifier serves for one sign-in only; using it again is answered as no longer valid.
    state.CloseTwoFactorAttempt(identifier);
    return SignedIn(Json{{"user", true},
                         {"userId", std::to_string(state.Data().me.id)},
                         {"authenticated", true},
                         {"oneTapPrompt", true},
                         {"status", "ok"}});
}

// Plays the confirmation step: GET describes the form, a POST with "choice" sends the code, and a
// POST with "security_code" checks it. The only thing remembered between the calls is
// challengeCodeSentTo in the state.
Reply Simulator::Impl::ServeChallenge(const RecordedRequest& request) {
    const auto& confirmation = state.Data().confirmation;
    // The nonce is asked for only when the scenario has a confirmation; without one the next line
    // answers 404 whatever the path is.
    const std::string expected = "/challenge/" + std::to_string(state.Data().me.id) + "/" +
                                 (confirmation ? state.ChallengeNonce() : std::string()) + "/";
    if (!confirmation || request.path != expected) return NotFoundPage();
    Json fields = Json::object();
    if (!confirmation->email.empty()) fields["email"] = confirmation->email;
    if (!confirmation->phone.empty()) fields["phone_number"] = confirmation->phone;
    // With neither an e-mail address nor a phone number there is no code to send. GET then shows a
    // form without fields and a POST is refused, so the sign-in has to be confirmed from outside,
    // through ConfirmSignIn or its admin path.
    const bool offersCode = !fields.empty();
    const Json navigation{{"forward", expected}, {"replay", expected + "replay/"}, {"dismiss", "/"}};

    if (request.method == "GET") {
        if (!offersCode) {
            return JsonReply(200, Json{{"challengeType", "ReviewLoginForm"},
                                       {"fields", Json::object()},
                                       {"navigation", navigation},
                                       {"status", "ok"}});
        }
        // Preselects the text message whenever there is a phone number, and e-mail otherwise.
        fields["choice"] = !confirmation->phone.empty() ? "0" : "1";
        return JsonReply(200, Json{{"challengeType", "SelectVerificationMethodForm"},
                                   {"fields", fields},
                                   {"navigation", navigation},
                                   {"status", "ok"}});
    }
    if (!TokenChecked(request)) return Fail(403, "CSRF token missing or incorrect");
    if (!offersCode) return Fail(400, "challenge_required");
    const NameValues form = DecodeForm(request.body);
    // The first field with a known name decides, and each of its branches returns. Other fields
    // are passed over, and a form with none of the known ones gets the error after the loop.
    for (const auto& [name, value] : form) {
        if (name == "choice") {
            // 0 sends the code by text message, 1 by e-mail.
            if (value == "0" && !confirmation->phone.empty()) {
                state.challengeCodeSentTo = "sms";
                return JsonReply(200, Json{{"challengeType", "VerifySMSCodeForm"},
                                           {"fields", {{"contact_point", confirmation->phone}}},
                                           {"navigation", navigation},
                                           {"status", "ok"}});
            }
            if (value == "1" && !confirmation->email.empty()) {
                state.challengeCodeSentTo = "email";
                return JsonReply(200, Json{{"challengeType", "VerifyEmailCodeForm"},
                                           {"fields", {{"contact_point", confirmation->email}}},
                                           {"navigation", navigation},
                                           {"status", "ok"}});
            }
            return Fail(400, "invalid choice");
        }
        if (name == "security_code") {
            // Even the right code is refused until a choice has been made, because no code has
            // been sent before that.
            if (state.challengeCodeSentTo.empty() || value != confirmation->code) {
                return JsonReply(400, Json{{"message", "Please check the code we sent you and try again."},
                                           {"challenge", {{"errors", Json::array({"Please check the code."})}}},
                                           {"status", "fail"}});
            }
            state.ConfirmSignIn();
            // The session cookies come with this answer, so the client is signed in without
            // posting its password again.
            return SignedIn(Json{{"location", origin + "/"}, {"type", "CHALLENGE_REDIRECTION"}, {"status", "ok"}});
        }
    }
    return Fail(400, "missing choice or security_code");
}

// Likers and comments by short code, tagged posts by account id: each with "first" and "after".
Reply Simulator::Impl::ServeEngagementPage(Endpoint endpoint, const RecordedRequest& request) {
    const auto vars = nlohmann::json::parse(request.Query("variables").value_or(""), nullptr, false);
    if (!vars.is_object()) return Fail(400, "invalid variables");
    const auto first = NumberMember(vars, "first");
    // Must be at least 1: the value is cast to size_t below, where a negative number would turn
    // into a huge page size.
    if (!first || *first < 1) return Fail(400, "invalid variables");
    std::string after;
    // A missing or null "after", as in a first request, leaves the cursor text empty.
    if (vars.contains("after") && vars.at("after").is_string()) after = vars.at("after").get<std::string>();
    const Answers answers(state, origin);
    if (endpoint == Endpoint::Tagged) {
        const auto id = NumberMember(vars, "id");
        const auto cursor = DecodeCursor("tagged", after);
        if (!id) return Fail(400, "invalid variables");
        if (!cursor) return Fail(400, "invalid cursor");
        return JsonReply(200, answers.TaggedPage(*id, *cursor, static_cast<size_t>(*first)));
    }
    if (!vars.contains("shortcode") || !vars.at("shortcode").is_string()) return Fail(400, "invalid variables");
    const std::string shortcode = vars.at("shortcode").get<std::string>();
    const std::string_view edge = endpoint == Endpoint::MediaLikes ? "edge_liked_by" : "edge_media_to_parent_comment";
    // With the short code in the list name, the cursor is decoded for this one post and not just
    // for likers or comments in general.
    const auto cursor = DecodeCursor(std::string(edge) + "|" + shortcode, after);
    if (!cursor) return Fail(400, "invalid cursor");
    return JsonReply(200, answers.PostEdgePage(shortcode, edge, *cursor, static_cast<size_t>(*first)));
}

// Serves followers, followings and posts by account id. Reading one's own followers also drives
// the run: its first page may move the scenario on, and its last page is noted as the end of a
// listing.
Reply Simulator::Impl::ServePaged(Endpoint endpoint, const RecordedRequest& request) {
    const auto vars = nlohmann::json::parse(request.Query("variables").value_or(""), nullptr, false);
    if (!vars.is_object()) return Fail(400, "invalid variables");
    const auto id = NumberMember(vars, "id");
    const auto first = NumberMember(vars, "first");
    if (!id || !first || *first < 1) return Fail(400, "invalid variables");
    std::string after;
    if (vars.contains("after") && vars.at("after").is_string()) after = vars.at("after").get<std::string>();

    const std::string_view list = endpoint == Endpoint::Followers    ? "edge_followed_by"
                                  : endpoint == Endpoint::Followings ? "edge_follow"
                                                                     : "medias";
    const auto cursor = DecodeCursor(list, after);
    if (!cursor) return Fail(400, "invalid cursor");
    const Answers answers(state, origin);
    // Posts return here, so the run logic below concerns follower lists alone.
    if (endpoint == Endpoint::Medias) return JsonReply(200, answers.MediasPage(*id, *cursor, static_cast<size_t>(*first)));

    const bool myFollowers = endpoint == Endpoint::Followers && *id == state.Data().me.id;
    // Only the start of the own follower list can advance the run, and it does so before the page
    // is built, so that all pages of the listing come from the new state. Doing it on a later page
    // would change the list under the client.
    if (myFollowers && cursor->offset == 0 && state.StartsNewFollowerListing() &&
        state.Data().autoAdvance == AutoAdvance::FollowerListing) {
        state.AdvanceRun();
    }
    bool last = false;
    // Sets `last` when this page ends the list. A client that stops earlier never triggers the
    // note below.
    Json page = answers.FollowPage(*id, list, *cursor, static_cast<size_t>(*first), last);
    if (myFollowers && last) state.NoteFollowerListingEnd();
    return JsonReply(200, std::move(page));
}

// "/pics/<kind>/<key>_<width>.<jpg|png>"; stories ("s") are tall, everything else square.
Reply Simulator::Impl::ServePicture(const std::string& path) {
    // Skips "/pics/", which Classify has checked. For "/pics/s/abc_180.jpg" the rest is
    // "s/abc_180.jpg", with the slash at 1, the underscore at 5 and the dot at 9: kind "s", key
    // "abc", width 180, height 320.
    const std::string_view rest = std::string_view(path).substr(6);
    const size_t slash = rest.find('/');
    // Searched from the end, so the key itself may contain underscores.
    const size_t underscore = rest.rfind('_');
    const size_t dot = rest.rfind('.');
    // The slash at 1 means a kind of exactly one character; a missing slash fails this test too.
    // The other comparisons keep the substring lengths below from going negative.
    if (slash != 1 || underscore == std::string_view::npos || dot == std::string_view::npos || dot < underscore ||
        underscore < slash) {
        return NotFoundPage();
    }
    const std::string_view ext = rest.substr(dot + 1);
    const auto width = ParseDecimal(rest.substr(underscore + 1, dot - underscore - 1));
    if (!width || (ext != "jpg" && ext != "png")) return NotFoundPage();
    // Keeps the size, and with it the drawing time, within bounds whatever the URL asks for. A
    // width of 1000 is drawn as 320, but is cached under its own path.
    const int w = static_cast<int>(std::clamp<int64_t>(*width, 16, 320));
    const int h = rest.front() == 's' ? w * 16 / 9 : w;

    Reply reply = HtmlReply(200, "");
    reply.contentType = ext == "png" ? "image/png" : "image/jpeg";
    {
        std::lock_guard lock(picturesMutex);
        if (const auto found = pictures.find(path); found != pictures.end()) {
            reply.body = found->second;
            return reply;
        }
    }
    // Drawn without the lock, so that pictures can be made in parallel. Two threads may draw the
    // same one; emplace then keeps the first and each thread sends its own copy.
    reply.body = RenderPicture(rest.substr(slash + 1, underscore - slash - 1), w, h,
                               ext == "png" ? PictureFormat::Png : PictureFormat::Jpeg);
    std::lock_guard lock(picturesMutex);
    if (pictures.size() >= PICTURE_CACHE_LIMIT) pictures.clear();
    pictures.emplace(path, reply.body);
    return reply;
}

// Control paths for tests that run in another process. They call the same state, fault and release
// functions as the public methods, and those that touch the state take stateMutex themselves.
void Simulator::Impl::HandleAdmin(const httplib::Request& req, httplib::Response& res) {
    auto answer = [&](int status, const Json& json) {
        res.status = status;
        res.set_content(json.dump(), JSON_TYPE.data());
    };
    if (req.path == "/__sim/advance" && req.method == "POST") {
        std::lock_guard lock(stateMutex);
        return answer(200, Json{{"run", state.AdvanceRun()}});
    }
    if (req.path == "/__sim/state" && req.method == "GET") {
        std::lock_guard lock(stateMutex);
        return answer(200, Json{{"run", state.Run()},
                                {"followers", state.Followers().size()},
                                {"followings", state.Followings().size()}});
    }
    if (req.path == "/__sim/faults" && req.method == "POST") {
        try {
            const auto spec = nlohmann::json::parse(req.body);
            if (spec.is_array()) {
                // Faults are added one by one, so if a later element is malformed, the ones before
                // it stay in the book although the answer is 400.
                for (const auto& one : spec) faults.Add(Fault::FromJson(one));
            } else {
                faults.Add(Fault::FromJson(spec));
            }
        } catch (const std::exception& e) {
            return answer(400, Json{{"message", e.what()}, {"status", "fail"}});
        }
        return answer(200, Json{{"pending", faults.Pending().size()}});
    }
    if (req.path == "/__sim/faults" && req.method == "DELETE") {
        faults.Clear();
        return answer(200, Json{{"pending", 0}});
    }
    if (req.path == "/__sim/expire-sessions" && req.method == "POST") {
        std::lock_guard lock(stateMutex);
        state.ExpireSessions();
        return answer(200, Json{{"status", "ok"}});
    }
    if (req.path == "/__sim/expire-two-factor" && req.method == "POST") {
        std::lock_guard lock(stateMutex);
        state.ExpireTwoFactorAttempts();
        return answer(200, Json{{"status", "ok"}});
    }
    if (req.path == "/__sim/confirm-sign-in" && req.method == "POST") {
        std::lock_guard lock(stateMutex);
        state.ConfirmSignIn();
        return answer(200, Json{{"status", "ok"}});
    }
    if (req.path == "/__sim/release" && req.method == "POST") {
        ReleaseHangs();
        return answer(200, Json{{"status", "ok"}});
    }
    answer(404, Json{{"message", "unknown admin endpoint"}, {"status", "fail"}});
}

Simulator::Simulator(Scenario scenario, SimulatorOptions options)
    : _impl(std::make_unique<Impl>(std::move(scenario), options)) {}

// The server thread uses Impl by reference, so it has to be joined before _impl is destroyed.
Simulator::~Simulator() { Stop(); }

// Port 0 picks any free port. Throws if the server is already running or the port cannot be bound;
// binding is done on the calling thread so that the caller sees this error.
void Simulator::Start(int port) {
    Impl& impl = *_impl;
    if (impl.thread.joinable()) throw std::runtime_error("simulator: already started");
    impl.server.set_tcp_nodelay(true);
    impl.server.set_read_timeout(5, 0);
    impl.server.set_write_timeout(5, 0);
    // The library closes a connection after five requests by default; the service keeps it for many more, and the
    // client's connection reuse should show in its measurements.
    impl.server.set_keep_alive_max_count(10'000);
    // At least two threads: a hanging request occupies one of them, and "/__sim/release" needs
    // another to get through.
    const size_t threads = std::max<size_t>(impl.options.threads, 2);
    // The library takes ownership of the pool returned here.
    impl.server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    impl.server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        // Reached when a handler throws. SetStatus was then skipped, so the log entry keeps its
        // initial status.
        res.status = 500;
        res.set_content("<!DOCTYPE html><html><body><h1>500</h1></body></html>", HTML_TYPE.data());
    });
    auto handler = [&impl](const httplib::Request& req, httplib::Response& res) { impl.Handle(req, res); };
    // The same handler takes every path; routing is done in Handle and HandleAdmin, not by the
    // library.
    impl.server.Get(".*", handler);
    impl.server.Post(".*", handler);
    impl.server.Delete(".*", handler);

    const int bound = port == 0 ? impl.server.bind_to_any_port("127.0.0.1")
                                : (impl.server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) throw std::runtime_error("simulator: cannot bind 127.0.0.1:" + std::to_string(port));
    impl.port = bound;
    // Must be set before the thread starts, because request threads read it without a lock.
    impl.origin = "http://127.0.0.1:" + std::to_string(bound);
    impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
    // stop() is a no-op until the accept loop runs, so Stop right after Start must not get ahead of it.
    for (int i = 0; i < 5000 && !impl.server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// May be called more than once, and without Start: the thread is then not joinable and nothing is
// stopped. Waiting requests are woken first, since the join would otherwise last until their
// pauses ran out.
void Simulator::Stop() {
    Impl& impl = *_impl;
    {
        std::lock_guard lock(impl.hangMutex);
        // Set under the mutex, so that a pause cannot test the flag just before this and then miss
        // the wake-up.
        impl.stopping = true;
    }
    impl.hangReleased.notify_all();
    if (impl.thread.joinable()) {
        impl.server.stop();
        impl.thread.join();
    }
}

int Simulator::Port() const { return _impl->port; }
std::string Simulator::Origin() const { return "http://127.0.0.1:" + std::to_string(_impl->port.load()); }

void Simulator::AddFault(Fault fault) { _impl->faults.Add(std::move(fault)); }
void Simulator::ClearFaults() { _impl->faults.Clear(); }
std::vector<Fault> Simulator::PendingFaults() const { return _impl->faults.Pending(); }

void Simulator::ReleaseHangs() { _impl->ReleaseHangs(); }

// Returns a snapshot in order of arrival. Requests still being answered are in it too, without
// their final status and time.
std::vector<RecordedRequest> Simulator::Requests() const {
    std::lock_guard lock(_impl->requestsMutex);
    std::vector<RecordedRequest> copy;
    copy.reserve(_impl->requests.size());
    for (const auto& [sequence, request] : _impl->requests) copy.push_back(request);
    return copy;
}

std::vector<RecordedRequest> Simulator::Requests(Endpoint endpoint) const {
    std::lock_guard lock(_impl->requestsMutex);
    std::vector<RecordedRequest> copy;
    for (const auto& [sequence, request] : _impl->requests) {
        if (request.endpoint == endpoint) copy.push_back(request);
    }
    return copy;
}

void Simulator::ClearRequests() {
    std::lock_guard lock(_impl->requestsMutex);
    // The sequence counter is left alone on purpose of uniqueness: were it reset, a request still
    // in progress could write its status into a newer entry with the same number.
    _impl->requests.clear();
}

int Simulator::AdvanceRun() {
    std::lock_guard lock(_impl->stateMutex);
    return _impl->state.AdvanceRun();
}

int Simulator::Run() const {
    std::lock_guard lock(_impl->stateMutex);
    return _impl->state.Run();
}

std::vector<int64_t> Simulator::FollowerIds() const {
    std::lock_guard lock(_impl->stateMutex);
    // The returned copy is made before the lock is released, so the caller may use it while the
    // server goes on changing the state. The other getters here work the same way.
    return _impl->state.Followers();
}

std::vector<Post> Simulator::PostsOf(int64_t id) const {
    std::lock_guard lock(_impl->stateMutex);
    return _impl->state.PostsOf(id);
}

std::vector<int64_t> Simulator::FollowingIds() const {
    std::lock_guard lock(_impl->stateMutex);
    return _impl->state.Followings();
}

bool Simulator::IsVanished(int64_t id) const {
    std::lock_guard lock(_impl->stateMutex);
    return _impl->state.IsVanished(id);
}

void Simulator::ExpireSessions() {
    std::lock_guard lock(_impl->stateMutex);
    _impl->state.ExpireSessions();
}

void Simulator::ExpireTwoFactorAttempts() {
    std::lock_guard lock(_impl->stateMutex);
    _impl->state.ExpireTwoFactorAttempts();
}

void Simulator::ConfirmSignIn() {
    std::lock_guard lock(_impl->stateMutex);
    _impl->state.ConfirmSignIn();
}

std::string Simulator::CsrfToken() const {
    std::lock_guard lock(_impl->stateMutex);
    return _impl->state.Data().csrfToken;
}

}  // namespace sim
