/*
 * Turns a JSON description of a simulated account into a filled Scenario, mixing members the text
 * spells out with ones generated from its seed. FromFile reads the text, FromJson parses it, and a
 * short-lived Loader walks the members in a fixed order, because later ones refer to or sample
 * from earlier ones. Most generated details come from one seeded random sequence, so adding,
 * removing or reordering a draw changes what is generated after it. Bad input ends in
 * std::runtime_error whose message names the place, and a half-filled scenario is never returned.
 */
#include "sim/Scenario.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "sim/Codec.h"
#include "sim/Random.h"

namespace sim {

namespace {

using nlohmann::json;

// Picks are made by index with the array's size as the bound, so adding, removing or reordering
// entries changes the generated accounts for existing seeds. The size is explicit: with fewer
// names than 32 the rest would be empty strings.
constexpr std::array<std::string_view, 32> FIRST_NAMES{
    "Luna",  "Mateo", "Sofia", "Noah",  "Emma",  "Liam",  "Olivia", "Hugo",  "Lucia", "Leo",   "Ines",
    "Marco", "Elif",  "Emil",  "Clara", "Jonas", "Ida",   "Pablo",  "Alba",  "Yusuf", "Freja", "Tomas",
    "Giulia", "Arda", "Chloe", "Felix", "Maja",  "Diego", "Zeynep", "Lukas", "Nora",  "Enzo"};
constexpr std::array<std::string_view, 32> LAST_NAMES{
    "Marsh",  "Garcia", "Rossi",   "Jensen", "Martin", "Silva",  "Yilmaz", "Bauer",  "Dubois", "Moreau", "Lopez",
    "Ferri",  "Larsen", "Weber",   "Costa",  "Kaya",   "Nielsen", "Conti", "Santos", "Meyer",  "Roux",   "Sanz",
    "Ricci",  "Ozturk", "Hansen",  "Fischer", "Pereira", "Leroy", "Blanco", "Greco",  "Aydin",  "Koch"};
// Shared by the account's own posts and the comments under them, so a change here alters both.
constexpr std::array<std::string_view, 8> CAPTIONS{
    "Sunday light",      "Back to the mountains", "Coffee first",  "New week, new plans",
    "Golden hour again", "Weekend by the sea",    "Studio day",    "Late dinner with friends"};

// A generated account is a function of the seed and its id alone, so the same id always looks the same.
Account MakeAccount(uint64_t seed, int64_t id) {
    // The order of the draws below is part of the result: a new draw belongs at the end, or every
    // field after it changes. For the user name, id 5000123 leaves 123 after the remainder, giving
    // for example "luna.marsh123".
    Random random(Mix(seed, static_cast<uint64_t>(id)));
    const auto first = FIRST_NAMES[random.Below(FIRST_NAMES.size())];
    const auto last = LAST_NAMES[random.Below(LAST_NAMES.size())];
    constexpr std::array<std::string_view, 3> SEPARATORS{".", "_", ""};
    Account account;
    account.id = id;
    // The id's low digits keep generated user names unique.
    account.username = ToLower(first) + std::string(SEPARATORS[random.Below(SEPARATORS.size())]) + ToLower(last) +
                       std::to_string(static_cast<uint64_t>(id) % 1'000'000);
    account.fullName = std::string(first) + " " + std::string(last);
    account.isPrivate = random.Chance(20);
    account.isVerified = random.Chance(2);
    account.followerCount = static_cast<int64_t>(random.Below(5000));
    account.followingCount = static_cast<int64_t>(random.Below(1500));
    account.postCount = static_cast<int>(random.Below(40));
    return account;
}

// Every number of a scenario is a count, an id or a time: whole. A fraction or an exponent far out of range would
// otherwise reach an integer conversion that overflows.
void CheckWholeNumbers(const json& node) {
    // This also refuses 1.0 and 1e3, which the parser stores as floating point, and integers too
    // large for 64 bits, which it stores the same way.
    if (node.is_number_float()) throw std::runtime_error("scenario: numbers must be whole, not " + node.dump());
    if (node.is_structured()) {
        // Iterating an object yields its values, so one loop covers both arrays and objects at any
        // depth.
        for (const auto& child : node) CheckWholeNumbers(child);
    }
}

// Fills one Scenario from parsed JSON. Besides the target it keeps the random sequence and two
// lookup tables, which grow as accounts are loaded and let later members refer to those accounts.
class Loader {
public:
    explicit Loader(Scenario& scenario) : _s(scenario) {}

    // Fills the scenario in place, so a throw leaves it partly loaded; the caller has to discard
    // it then. Absent members mostly keep the defaults Scenario already has.
    void Load(const json& root) {
        if (!root.is_object()) throw std::runtime_error("scenario: the root must be a JSON object");
        // Runs over the whole tree before any number is read, so the conversions below and those
        // in the nested loaders see no fractions.
        CheckWholeNumbers(root);
        _s.seed = root.value("seed", _s.seed);
        _s.now = root.value("now", int64_t{0});
        // Both a missing "now" and an explicit 0 mean the current time. Times below are offsets
        // from this value, so a scenario needs a fixed "now" to give the same timestamps on each
        // load.
        if (_s.now == 0) _s.now = static_cast<int64_t>(std::time(nullptr));
        _s.pageSize = root.value("pageSize", _s.pageSize);
        _s.mediaPageSize = root.value("mediaPageSize", _s.mediaPageSize);
        _s.activityLimit = root.value("activityLimit", _s.activityLimit);
        _s.mediaPageDelayMs = root.value("mediaPageDelayMs", _s.mediaPageDelayMs);
        _s.csrfToken = root.value("csrfToken", std::string());
        if (_s.pageSize < 1 || _s.mediaPageSize < 1) throw std::runtime_error("scenario: page sizes must be 1 or more");
        if (_s.mediaPageDelayMs < 0) throw std::runtime_error("scenario: mediaPageDelayMs must be 0 or more");
        // Called without Section, which is why its own message starts with "scenario:".
        LoadAutoAdvance(root.value("autoAdvance", std::string("off")));
        Section("shapes", [&] { LoadShapes(root.value("shapes", json::object())); });
        Section("sessions", [&] { LoadSessions(root.value("sessions", json::object())); });
        // Has to follow the reading of the seed and precede the first draw; until here the
        // generator holds only a placeholder seed.
        _random = Random(_s.seed);

        // The order from here on matters. Post and story ids use the account's id, references need
        // the listed accounts, followings sample the followers, and the tray samples the
        // followings. The at() sits inside the lambda so that a missing "account" is reported
        // under that name too.
        Section("account", [&] { LoadMe(root.at("account")); });
        Section("accounts", [&] {
            for (const auto& entry : root.value("accounts", json::array())) AddAccount(ParseAccount(entry));
        });
        // Strangers are generated before followers, so their number shifts the ids, and with them
        // the looks, of the followers and followings generated later.
        Section("strangers", [&] { _s.GenerateAccounts(root.value("strangers", 0)); });
        Section("followers", [&] { _s.followers = LoadFollowers(root.value("followers", json::array())); });
        Section("followings", [&] { _s.followings = LoadFollowings(root.value("followings", json::array())); });
        Section("posts", [&] { LoadPosts(root.value("posts", json::array())); });
        Section("stories", [&] { LoadStories(root.value("stories", json::array())); });
        Section("tray", [&] { LoadTray(root.value("tray", json::array())); });
        Section("activity", [&] { LoadActivity(root.value("activity", json::array())); });
        // Last, with its own random numbers, so the lists above are the same with or without it.
        Section("engagement", [&] { LoadEngagement(root.value("engagement", json::object())); });
        // Runs come after the lists so that they can name any account id registered by then,
        // including ids generated for followers and followings.
        Section("runs", [&] {
            for (const auto& run : root.value("runs", json::array())) _s.runs.push_back(LoadRun(run));
        });
        Section("faults", [&] {
            for (const auto& fault : root.value("faults", json::array())) _s.faults.push_back(Fault::FromJson(fault));
        });
    }

private:
    // Runs one loader and puts the member's name in front of whatever it throws, JSON type errors
    // included. Calls nest: a two-factor entry without methods reads "scenario: member 'account':
    // scenario: member 'twoFactor': needs a method".
    template <typename F>
    void Section(std::string_view name, F&& load) {
        try {
            load();
        } catch (const std::exception& e) {
            throw std::runtime_error("scenario: member '" + std::string(name) + "': " + e.what());
        }
    }

    void LoadShapes(const json& shapes) {
        if (!shapes.is_object()) throw std::runtime_error("must be an object");
        const std::string profile = shapes.value("profile", std::string("sharedData"));
        if (profile == "sharedData") {
            _s.shapes.profile = AnswerShapes::Profile::SharedData;
        } else if (profile == "laterScript") {
            _s.shapes.profile = AnswerShapes::Profile::LaterScript;
        } else if (profile == "apiOnly") {
            _s.shapes.profile = AnswerShapes::Profile::ApiOnly;
        } else {
            throw std::runtime_error("profile must be \"sharedData\", \"laterScript\" or \"apiOnly\"");
        }
        _s.shapes.homeWithoutSharedData = shapes.value("homeWithoutSharedData", false);
        _s.shapes.searchHitsByPk = shapes.value("searchHitsByPk", false);
        _s.shapes.tappableObjects = shapes.value("tappableObjects", false);
        _s.shapes.othersItemsWithoutViewers = shapes.value("othersItemsWithoutViewers", false);
        _s.shapes.trayReelsWithoutItems = shapes.value("trayReelsWithoutItems", false);
        _s.shapes.leanMembers = shapes.value("leanMembers", false);
        _s.shapes.loginErrorObject = shapes.value("loginErrorObject", false);
    }

    void LoadAutoAdvance(const std::string& mode) {
        if (mode == "off") {
            _s.autoAdvance = AutoAdvance::Off;
        } else if (mode == "login") {
            _s.autoAdvance = AutoAdvance::Login;
        } else if (mode == "followerListing") {
            _s.autoAdvance = AutoAdvance::FollowerListing;
        } else {
            throw std::runtime_error("scenario: autoAdvance must be \"off\", \"login\" or \"followerListing\"");
        }
    }

    // Accepts an integer or decimal text. std::stoll stops at the first character it can't use, so
    // the count of characters read is compared with the length: "12a" reads 2 of 3 and is refused.
    // Text without a number, or one beyond 64 bits, makes std::stoll itself throw.
    static int64_t ParseId(const json& value) {
        if (value.is_number_integer()) return value.get<int64_t>();
        const auto text = value.get<std::string>();
        size_t used = 0;
        const int64_t id = std::stoll(text, &used);
        if (used != text.size() || text.empty()) throw std::runtime_error("id '" + text + "' is not decimal");
        return id;
    }

    // Decides whether a text reference is an id or a user name. Empty text counts as a name, and a
    // user name made only of digits can't be used as a reference, because it is read as an id.
    static bool IsDigits(const std::string& text) {
        if (text.empty()) return false;
        for (char c : text) {
            if (c < '0' || c > '9') return false;
        }
        return true;
    }

    // Only "id" and "username" are required; at() throws when either is missing.
    static Account ParseAccount(const json& entry) {
        Account account;
        account.id = ParseId(entry.at("id"));
        account.username = entry.at("username").get<std::string>();
        account.fullName = entry.value("fullName", std::string());
        account.biography = entry.value("biography", std::string());
        account.isPrivate = entry.value("isPrivate", false);
        account.isVerified = entry.value("isVerified", false);
        account.followerCount = entry.value("followerCount", int64_t{0});
        account.followingCount = entry.value("followingCount", int64_t{0});
        account.postCount = entry.value("postCount", 0);
        return account;
    }

    void LoadMe(const json& entry) {
        _s.me = ParseAccount(entry);
        _s.password = entry.at("password").get<std::string>();
        _s.blocked = entry.value("blocked", false);
        // Presence alone turns the feature on: an empty object gives the defaults, while null is
        // refused because it is not an object.
        if (entry.contains("twoFactor")) Section("twoFactor", [&] { _s.twoFactor = LoadTwoFactor(entry.at("twoFactor")); });
        if (entry.contains("confirmation")) {
            Section("confirmation", [&] { _s.confirmation = LoadConfirmation(entry.at("confirmation")); });
        }
        // Lets references use the account's own name. Its id is not put in _known; Resolve
        // compares it separately.
        _usernames[ToLower(_s.me.username)] = _s.me.id;
    }

    static TwoFactor LoadTwoFactor(const json& entry) {
        if (!entry.is_object()) throw std::runtime_error("must be an object");
        TwoFactor twoFactor;
        // Without "methods" the code is sent by sms only; an empty array is not the same as a
        // missing one and ends in the "needs a method" error.
        for (const auto& method : entry.value("methods", json::array({"sms"}))) {
            const std::string name = method.get<std::string>();
            if (name == "sms") {
                twoFactor.sms = true;
            } else if (name == "app") {
                twoFactor.app = true;
            } else {
                throw std::runtime_error("unknown method '" + name + "' (sms, app)");
            }
        }
        if (!twoFactor.sms && !twoFactor.app) throw std::runtime_error("needs a method");
        twoFactor.phone = entry.value("phone", twoFactor.phone);
        twoFactor.code = entry.value("code", twoFactor.code);
        twoFactor.lifetimeSeconds = entry.value("lifetimeSeconds", twoFactor.lifetimeSeconds);
        return twoFactor;
    }

    static Confirmation LoadConfirmation(const json& entry) {
        if (!entry.is_object()) throw std::runtime_error("must be an object");
        Confirmation confirmation;
        confirmation.email = entry.value("email", std::string());
        confirmation.phone = entry.value("phone", std::string());
        confirmation.code = entry.value("code", confirmation.code);
        return confirmation;
    }

    void LoadSessions(const json& entry) {
        if (!entry.is_object()) throw std::runtime_error("must be an object");
        _s.sessions.lifetimeSeconds = entry.value("lifetimeSeconds", 0);
        if (_s.sessions.lifetimeSeconds < 0) throw std::runtime_error("lifetimeSeconds must be 0 or more");
        // The text is checked before it becomes a flag, so a misspelt value is an error and does
        // not silently count as "forbidden".
        const std::string expired = entry.value("expired", std::string("forbidden"));
        if (expired != "forbidden" && expired != "visitor") {
            throw std::runtime_error("expired must be \"forbidden\" or \"visitor\"");
        }
        _s.sessions.expiredAsVisitor = expired == "visitor";
    }

    // The name and id are indexed before the move, which may leave the account's strings empty.
    // When two accounts share a name, the later one wins the lookup, though both stay in the list.
    void AddAccount(Account account) {
        _usernames[ToLower(account.username)] = account.id;
        _known.insert(account.id);
        _s.accounts.push_back(std::move(account));
    }

    // A reference is an id in decimal (text or number) or the user name of a listed account.
    int64_t Resolve(const json& ref) {
        // Names are lower-cased both when stored and when looked up, so "Ana" and "ana" reach the
        // same account. An id must belong to the account itself or be in _known, which catches a
        // mistyped id while loading.
        if (ref.is_string() && !IsDigits(ref.get<std::string>())) {
            auto found = _usernames.find(ToLower(ref.get<std::string>()));
            if (found == _usernames.end()) throw std::runtime_error("unknown user name '" + ref.get<std::string>() + "'");
            return found->second;
        }
        const int64_t id = ParseId(ref);
        if (id != _s.me.id && !_known.contains(id)) throw std::runtime_error("unknown account id " + std::to_string(id));
        return id;
    }

    // Keeps the given order and any duplicates; the first reference that can't be resolved stops
    // the load.
    std::vector<int64_t> ResolveAll(const json& refs) {
        std::vector<int64_t> ids;
        for (const auto& ref : refs) ids.push_back(Resolve(ref));
        return ids;
    }

    // Registers the new ids in _known, so that later members can refer to them by id. Their user
    // names are not registered.
    std::vector<int64_t> Generate(int count) {
        auto ids = _s.GenerateAccounts(count);
        _known.insert(ids.begin(), ids.end());
        return ids;
    }

    // An array lists the followers by reference; an object asks for "count" generated ones. The
    // other list members follow the same pattern.
    std::vector<int64_t> LoadFollowers(const json& spec) {
        if (spec.is_array()) return ResolveAll(spec);
        return Generate(spec.value("count", 0));
    }

    // Generated followings mix followers (followed back) with accounts that don't follow the user.
    std::vector<int64_t> LoadFollowings(const json& spec) {
        if (spec.is_array()) return ResolveAll(spec);
        const int count = spec.value("count", 0);
        // The smallest of three limits wins. With a count of 10, 3 followers and no
        // "fromFollowers", the limits are 5, 10 and 3, so 3 followers are followed back and 7
        // accounts are generated.
        const int fromFollowers = std::min({spec.value("fromFollowers", count / 2), count,
                                            static_cast<int>(_s.followers.size())});
        std::vector<int64_t> mutual = Sample(_s.followers, fromFollowers);
        std::vector<int64_t> others = Generate(count - fromFollowers);
        std::vector<int64_t> ids;
        size_t m = 0, o = 0;
        while (m < mutual.size() || o < others.size()) {
            // Mixes the two lists at random while keeping the order inside each. With 3 mutual and
            // 7 others, each step takes a mutual one with a chance of 3 in 10. Once either list is
            // used up, the rest of the other follows without further draws.
            const bool takeMutual =
                o == others.size() || (m < mutual.size() && _random.Below(mutual.size() + others.size()) < mutual.size());
            ids.push_back(takeMutual ? mutual[m++] : others[o++]);
        }
        return ids;
    }

    // `count` distinct entries of `from`, kept in their order there.
    std::vector<int64_t> Sample(const std::vector<int64_t>& from, int count) {
        std::vector<int64_t> picked;
        size_t left = from.size();
        size_t wanted = static_cast<size_t>(std::max(count, 0));
        for (size_t i = 0; i < from.size() && wanted > 0; ++i, --left) {
            // Each entry is taken with a chance of wanted over left, which gives exactly the
            // requested number in one pass. For 2 out of 4, the first has a chance of 2 in 4; if
            // the first two are skipped, the last two are certain. A count above the size takes
            // every entry.
            if (_random.Below(left) < wanted) {
                picked.push_back(from[i]);
                --wanted;
            }
        }
        return picked;
    }

    // Falls back to all accounts when there are no followers. That list also holds generated
    // followers, so asking for a non-follower can still return one.
    int64_t AnyViewer(bool follower) {
        if (follower && !_s.followers.empty()) return _s.followers[_random.Below(_s.followers.size())];
        if (_s.accounts.empty()) throw std::runtime_error("there are no accounts to pick from");
        return _s.accounts[_random.Below(_s.accounts.size())].id;
    }

    void LoadPosts(const json& spec) {
        if (spec.is_array()) {
            for (const auto& entry : spec) {
                // Every listed post starts as a generated one and is then overridden. It therefore
                // uses the same number of draws whatever members it sets, and fixing one caption
                // leaves the other posts unchanged.
                Post post = MakePost(static_cast<int>(_s.posts.size()));
                if (entry.contains("id")) post.id = std::to_string(ParseId(entry.at("id")));
                post.caption = entry.value("caption", post.caption);
                post.likes = entry.value("likes", post.likes);
                post.comments = entry.value("comments", post.comments);
                post.isVideo = entry.value("isVideo", post.isVideo);
                post.takenAt = entry.value("takenAt", post.takenAt);
                _s.posts.push_back(std::move(post));
            }
            return;
        }
        const int count = spec.value("count", 0);
        for (int i = 0; i < count; ++i) _s.posts.push_back(MakePost(i));
    }

    Post MakePost(int index) {
        Post post;
        // The account's last six digits and the index go into separate digit ranges, with room for
        // 10,000 posts. Account id 1234567 and index 2 give 3100000002345670002.
        post.id = std::to_string(3'100'000'000'000'000'000 + static_cast<int64_t>(_s.me.id % 1'000'000) * 10'000 + index);
        post.shortcode = "Cs" + std::to_string(_random.Next() % 100'000'000);
        post.caption = std::string(CAPTIONS[_random.Below(CAPTIONS.size())]);
        post.likes = static_cast<int64_t>(20 + _random.Below(400));
        post.comments = static_cast<int64_t>(_random.Below(40));
        post.isVideo = _random.Chance(15);
        // Posts are three days apart, newest first: index 0 is 3 days before "now", index 1 is 6
        // days before.
        post.takenAt = _s.now - static_cast<int64_t>(index + 1) * 86'400 * 3;
        return post;
    }

    void LoadStories(const json& spec) {
        if (spec.is_array()) {
            for (const auto& entry : spec) {
                Story story = MakeStory(static_cast<int>(_s.stories.size()));
                // Here "viewers" is either a list of references or a number of viewers to pick at
                // random.
                const json viewers = entry.value("viewers", json::array());
                story.viewers = viewers.is_array() ? ResolveAll(viewers) : PickViewers(viewers.get<int>());
                story.hiddenViewers = entry.value("hidden", 0);
                story.isVideo = entry.value("isVideo", false);
                if (entry.contains("id")) story.id = std::to_string(ParseId(entry.at("id")));
                _s.stories.push_back(std::move(story));
            }
            return;
        }
        const int count = spec.value("count", 0);
        for (int i = 0; i < count; ++i) {
            Story story = MakeStory(i);
            story.viewers = PickViewers(spec.value("viewers", 0));
            story.hiddenViewers = spec.value("hidden", 0);
            _s.stories.push_back(std::move(story));
        }
    }

    // Draws no random numbers, so only the picking of viewers advances the sequence. The age runs
    // from 6 hours at index 0 to 1 hour at index 5, and the remainder keeps later indexes from
    // reaching "now" or the future.
    Story MakeStory(int index) {
        Story story;
        story.id = std::to_string(3'200'000'000'000'000'000 + static_cast<int64_t>(_s.me.id % 1'000'000) * 100 + index);
        // Oldest first, the way the tray lists a reel's items.
        story.takenAt = _s.now - static_cast<int64_t>(6 - index % 6) * 3'600;
        return story;
    }

    // Mostly followers, some accounts that don't follow the user.
    std::vector<int64_t> PickViewers(int count) {
        std::unordered_set<int64_t> seen;
        std::vector<int64_t> viewers;
        const size_t pool = _s.followers.size() + _s.accounts.size();
        // With nobody to pick from this is 0, so the loop never runs and AnyViewer has no chance
        // to throw.
        const size_t wanted = std::min(static_cast<size_t>(std::max(count, 0)), pool);
        // Duplicates are drawn again, up to 20 tries per wanted viewer. The limit is needed
        // because generated followers count twice in the pool, once in each list, so there can be
        // fewer distinct ids than wanted; the result is then shorter.
        for (size_t attempts = 0; viewers.size() < wanted && attempts < wanted * 20; ++attempts) {
            const int64_t id = AnyViewer(_random.Chance(80));
            if (seen.insert(id).second) viewers.push_back(id);
        }
        return viewers;
    }

    void LoadTray(const json& spec) {
        if (spec.is_array()) {
            for (const auto& entry : spec) {
                TrayReel reel;
                // An entry is either a bare reference, which means one item, or an object with
                // "user" and an optional "items".
                reel.ownerId = Resolve(entry.is_object() ? entry.at("user") : entry);
                reel.itemCount = entry.is_object() ? entry.value("items", 1) : 1;
                _s.tray.push_back(reel);
            }
            return;
        }
        const int count = spec.value("count", 0);
        // Sample keeps the order of the followings, and each generated reel gets 1 to 3 items.
        for (int64_t id : Sample(_s.followings, std::min(count, static_cast<int>(_s.followings.size())))) {
            _s.tray.push_back(TrayReel{id, 1 + static_cast<int>(_random.Below(3))});
        }
    }

    void LoadActivity(const json& spec) {
        if (spec.is_array()) {
            int64_t when = _s.now - 600;
            for (const auto& entry : spec) {
                _s.activity.push_back(Activity{entry.value("type", ACTIVITY_LIKE), Resolve(entry.at("user")),
                                               entry.value("timestamp", when)});
                // Steps back for every entry, even one with its own timestamp, so the default
                // depends on position alone: the third entry gets "now" minus 1,800 seconds.
                when -= 600;
            }
            return;
        }
        // The newest followers come first, then likes and comments from followers and strangers.
        const int follows = std::min(spec.value("follows", 0), static_cast<int>(_s.followers.size()));
        int64_t when = _s.now - 900;
        for (int i = 0; i < follows; ++i, when -= 900) {
            _s.activity.push_back(Activity{ACTIVITY_FOLLOW, _s.followers[static_cast<size_t>(i)], when});
        }
        const int likes = spec.value("likes", 0);
        const int comments = spec.value("comments", 0);
        // Carries on from the time the follows reached. With 2 follows at 900 and 1,800 seconds
        // before "now", the first like is at 2,700 and the next entry at 4,500.
        for (int i = 0; i < likes + comments; ++i, when -= 1'800) {
            _s.activity.push_back(Activity{i < likes ? ACTIVITY_LIKE : ACTIVITY_COMMENT, AnyViewer(_random.Chance(70)), when});
        }
    }

    // Likers and comments of the account's posts from a pool of engaged accounts (mostly followers), and the
    // posts of others it liked or is tagged in (owned by followings and strangers).
    void LoadEngagement(const json& spec) {
        if (!spec.is_object()) throw std::runtime_error("must be an object");
        Random random(Mix(_s.seed, 0xE1A6u));
        std::vector<int64_t> pool;
        const int fans = spec.value("fans", 0);
        // Collects distinct accounts, giving up after 20 tries per fan, so the pool may be smaller
        // than "fans".
        for (int i = 0; i < fans * 20 && static_cast<int>(pool.size()) < fans; ++i) {
            const bool follower = random.Chance(80) && !_s.followers.empty();
            // Without this, Below would get a bound of 0 and take a remainder by zero.
            if (!follower && _s.accounts.empty()) break;
            const int64_t id = follower ? _s.followers[random.Below(_s.followers.size())]
                                        : _s.accounts[random.Below(_s.accounts.size())].id;
            if (std::find(pool.begin(), pool.end(), id) == pool.end()) pool.push_back(id);
        }
        const int likers = spec.value("likers", 0);
        const int commenters = spec.value("commenters", 0);
        int64_t commentId = 17'900'000'000'000'000;
        for (Post& post : _s.posts) {
            // An empty pool would likewise give Below a bound of 0 when a commenter is picked.
            if (pool.empty()) break;
            // The list of likers never outgrows the pool or the post's like count: 50 likers asked
            // for, a pool of 30 and 25 likes give at most 25.
            const size_t wanted = std::min({static_cast<size_t>(std::max(likers, 0)), pool.size(),
                                            static_cast<size_t>(post.likes)});
            std::unordered_set<int64_t> seen;
            for (size_t attempts = 0; post.likers.size() < wanted && attempts < wanted * 20; ++attempts) {
                const int64_t id = pool[random.Below(pool.size())];
                if (seen.insert(id).second) post.likers.push_back(id);
            }
            const int64_t comments = std::min<int64_t>(commenters, post.comments);
            for (int64_t i = 0; i < comments; ++i) {
                // The comment id keeps rising across posts, so no two generated comments share
                // one. Times run from latest to earliest: 3 comments fall 3, 2 and 1 hours after
                // the post.
                post.thread.push_back(Comment{std::to_string(++commentId), pool[random.Below(pool.size())],
                                              std::string(CAPTIONS[random.Below(CAPTIONS.size())]),
                                              post.takenAt + 3'600 * (comments - i)});
            }
        }
        // The base keeps the ids of liked and tagged posts in separate ranges. Both calls draw
        // from the same sequence, liked first, so changing "liked" also changes the details of the
        // tagged posts. Without accounts the result is empty, even if there are followings.
        auto foreign = [&](int count, int64_t base) {
            std::vector<ForeignPost> posts;
            for (int i = 0; i < count && !_s.accounts.empty(); ++i) {
                const bool followed = random.Chance(50) && !_s.followings.empty();
                const int64_t owner = followed ? _s.followings[random.Below(_s.followings.size())]
                                               : _s.accounts[random.Below(_s.accounts.size())].id;
                posts.push_back(ForeignPost{std::to_string(base + i), "Cl" + std::to_string(random.Next() % 100'000'000),
                                            owner, _s.now - static_cast<int64_t>(i + 1) * 43'200});
            }
            return posts;
        };
        _s.likedPosts = foreign(spec.value("liked", 0), 3'400'000'000'000'000'000);
        _s.taggedPosts = foreign(spec.value("tagged", 0), 3'500'000'000'000'000'000);
    }

    std::vector<PostLike> LoadPostLikes(const json& run, const char* name) {
        std::vector<PostLike> likes;
        for (const auto& entry : run.value(name, json::array())) {
            PostLike like;
            like.post = entry.value("post", 0);
            if (entry.contains("user")) like.userId = Resolve(entry.at("user"));
            likes.push_back(like);
        }
        return likes;
    }

    // An array names the accounts, which are resolved now so that a bad reference fails at load; a
    // number is only stored and nobody is picked here. A missing member gives a default Pick.
    Pick LoadPick(const json& run, const char* name) {
        Pick pick;
        if (!run.contains(name)) return pick;
        const json& value = run.at(name);
        if (value.is_array()) {
            pick.ids = ResolveAll(value);
        } else {
            pick.count = value.get<int>();
        }
        return pick;
    }

    // Only records the change: neither the lists nor the random sequence are touched while loading
    // it.
    RunChange LoadRun(const json& run) {
        RunChange change;
        change.newFollowers = LoadPick(run, "newFollowers");
        change.lostFollowers = LoadPick(run, "lostFollowers");
        change.vanished = LoadPick(run, "vanished");
        change.newFollowings = LoadPick(run, "newFollowings");
        change.lostFollowings = LoadPick(run, "lostFollowings");
        change.likes = run.value("likes", 0);
        change.newStoryViewers = run.value("newStoryViewers", 0);
        change.newStories = run.value("newStories", 0);
        change.postLikes = LoadPostLikes(run, "postLikes");
        change.unlikes = LoadPostLikes(run, "unlikes");
        change.deletedComments = run.value("deletedComments", std::vector<int>());
        change.removedTags = run.value("removedTags", std::vector<int>());
        return change;
    }

    // A reference to the caller's object, which must outlive the loader.
    Scenario& _s;
    Random _random{1};
    // Keys are lower-cased user names of the account and the listed accounts.
    std::unordered_map<std::string, int64_t> _usernames;
    std::unordered_set<int64_t> _known;
};

}  // namespace

// Continues from nextGeneratedId, so repeated calls never hand out the same id twice, and two
// calls for 5 accounts create the same accounts as one for 10. A count of 0 or less adds nothing.
std::vector<int64_t> Scenario::GenerateAccounts(int count) {
    std::vector<int64_t> ids;
    for (int i = 0; i < count; ++i) {
        accounts.push_back(MakeAccount(seed, nextGeneratedId));
        ids.push_back(nextGeneratedId++);
    }
    return ids;
}

Scenario Scenario::FromJson(std::string_view text) {
    json root;
    // Parsed in a try block of its own, so that broken syntax is reported apart from a well-formed
    // scenario with wrong contents.
    try {
        root = json::parse(text);
    } catch (const json::exception& e) {
        throw std::runtime_error(std::string("scenario: not JSON: ") + e.what());
    }
    Scenario scenario;
    try {
        // Errors inside a section arrive as std::runtime_error and pass the handler below; it
        // serves the members read outside any section.
        Loader(scenario).Load(root);
    } catch (const json::exception& e) {
        // A member of the wrong kind ("seed": []) is a bad scenario like any other.
        throw std::runtime_error(std::string("scenario: ") + e.what());
    }
    return scenario;
}

Scenario Scenario::FromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Thrown outside the try block because the message already holds the path, which the handler
    // below would add again.
    if (!in) throw std::runtime_error("scenario: cannot open '" + path + "'");
    std::ostringstream text;
    text << in.rdbuf();
    try {
        // An empty file gives empty text, which fails as "not JSON" with the path in front.
        return FromJson(text.str());
    } catch (const std::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

}  // namespace sim
