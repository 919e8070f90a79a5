// Every endpoint the app reads, every fault the simulator can make, on the first, a middle and the last page,
// once and for good: each row ends in the outcome the app owes the user, and a run that failed leaves the stored
// history as it was. Retry pauses run on the virtual clock; only hangs cost real time (the client's time-out).
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "SessionFlowFixture.h"
#include "session/KeptSessions.h"
#include "host/platform/Files.h"
#include "session/DiskData.h"
#include "session/EngagementHistory.h"
#include "session/StoredAccounts.h"
#include "session/records/JournalCodec.h"

namespace orbilan::sessiontest {
namespace {

using sim::Endpoint;
using sim::FaultKind;

enum class Outcome {
    Finished,       // the run ended on the dashboard with the counts of a run without faults
    ErrorPopUp,     // "ErrorUI" with the failure's cause; no history changed
    SignInMessage,  // the sign-in form's message
    TrayError,      // the run as without faults, then the story tray's page fails to its caller
};

const char* Name(Outcome outcome) {
    switch (outcome) {
        case Outcome::Finished: return "finished";
        case Outcome::ErrorPopUp: return "error pop-up";
        case Outcome::SignInMessage: return "sign-in message";
        case Outcome::TrayError: return "tray error";
    }
    return "?";
}

struct FaultKindCase {
    const char* name;
    FaultKind kind;
    int status = 500;
};

const FaultKindCase FAULT_KINDS[] = {
    {"429", FaultKind::Status, 429}, {"500", FaultKind::Status, 500}, {"503", FaultKind::Status, 503},
    {"notJson", FaultKind::NotJson},  {"truncated", FaultKind::Truncated}, {"null", FaultKind::NullMember},
    {"missing", FaultKind::MissingMember}, {"drop", FaultKind::Drop}, {"hang", FaultKind::Hang},
};

struct EndpointCase {
    const char* name;
    Endpoint endpoint;
    bool paged;          // followers, followings and posts come in pages: first, middle and last
    std::string member;  // what the null and missing faults take away
};
void PrintTo(const EndpointCase& c, std::ostream* os) { *os << c.name; }

const EndpointCase ENDPOINTS[] = {
    {"home", Endpoint::Home, false, "/config/csrf_token"},
    {"login", Endpoint::Login, false, "/authenticated"},
    {"profile", Endpoint::Profile, false, "/entry_data/ProfilePage/0/graphql/user/id"},
    {"followers", Endpoint::Followers, true, "/data/user/edge_followed_by/edges/*/node/id"},
    {"followings", Endpoint::Followings, true, "/data/user/edge_follow/edges/*/node/id"},
    {"medias", Endpoint::Medias, true, "/data/user/edge_owner_to_timeline_media/page_info"},
    {"ownStories", Endpoint::OwnStories, false, "/data/user/feed_reels_tray/edge_reels_tray_to_reel/edges/*/node/items/*/owner"},
    {"tray", Endpoint::Tray, false, "/data/user/feed_reels_tray/edge_reels_tray_to_reel/edges/*/node/id"},
    {"reels", Endpoint::Reels, false, "/data/reels_media/*/items"},
    {"activity", Endpoint::Activity, false, "/graphql/user/activity_feed/edge_web_activity_feed/edges"},
};

// What the app owes the user for one row. `resent`: the transport sent a dropped GET again by itself, which it
// does when the kept-alive connection it reused closed before any answer (never for a POST); the app then never
// saw the drop.
// A failure that passes (no answer, a 5xx, a rate limit) is sent again by every request of the sign-in and the run.
bool Passing(FaultKind kind) {
    return kind == FaultKind::Status || kind == FaultKind::Drop || kind == FaultKind::Hang;
}

Outcome Expected(Endpoint endpoint, FaultKind kind, bool always, bool resent) {
    if (resent) return Outcome::Finished;
    const bool absorbed = Passing(kind) && !always;
    switch (endpoint) {
        // The home page is read for its token only, which the first half of the page still holds.
        case Endpoint::Home:
            return kind == FaultKind::Truncated || absorbed ? Outcome::Finished : Outcome::ErrorPopUp;
        case Endpoint::Login: return absorbed ? Outcome::Finished : Outcome::ErrorPopUp;
        // Three attempts at the profile: one failure is absorbed. A page that holds no profile at all (no JSON,
        // or cut before its data) sends the client to the JSON profile endpoint, which answers.
        case Endpoint::Profile:
            if (kind == FaultKind::NotJson || kind == FaultKind::Truncated) return Outcome::Finished;
            return always ? Outcome::ErrorPopUp : Outcome::Finished;
        // A failed page is asked again, up to three failures in one listing.
        case Endpoint::Followers:
        case Endpoint::Followings: return always ? Outcome::ErrorPopUp : Outcome::Finished;
        // The post download runs beside the analysis, which does not wait for it.
        case Endpoint::Medias: return Outcome::Finished;
        // The stories and the feed are read once per run.
        case Endpoint::OwnStories:
        case Endpoint::Activity: return absorbed ? Outcome::Finished : Outcome::ErrorPopUp;
        // Only the story tray's screen asks for these.
        case Endpoint::Tray:
        case Endpoint::Reels: return absorbed ? Outcome::Finished : Outcome::TrayError;
        default: return Outcome::ErrorPopUp;
    }
}

constexpr int64_t FIRST_EXTRA = 120;

// Nine followers, nine followings and nine posts in pages of three; a story; a feed with new followers; a tray.
// The second run gains two followers, loses one, sees one vanish and drops a following.
sim::Scenario MatrixScenario() {
    sim::Scenario s;
    s.seed = 17;
    s.now = 1'700'000'000;
    s.pageSize = 3;
    s.mediaPageSize = 3;
    s.me = SimPerson(ME, ME_NAME, "Me Myself");
    s.password = ME_PASSWORD;
    for (int64_t id = 101; id <= FIRST_EXTRA + 5; ++id) s.accounts.push_back(SimPerson(id));
    s.followers = {101, 102, 103, 104, 105, 106, 107, 108, 109};
    s.followings = {101, 102, 103, 104, 110, 111, 112, 113, 114};
    AddPosts(s, 9);
    sim::Story story;
    story.id = "story-1";
    story.takenAt = s.now - 100;
    story.viewers = {105, 115, 116};
    story.hiddenViewers = 1;
    s.stories.push_back(story);
    s.tray = {{110, 1}, {111, 2}, {112, 1}};
    s.activity = {{sim::ACTIVITY_LIKE, 104, s.now - 10},
                  {sim::ACTIVITY_LIKE, 117, s.now - 20},
                  {sim::ACTIVITY_FOLLOW, 101, s.now - 30},
                  {sim::ACTIVITY_FOLLOW, 102, s.now - 40},
                  {sim::ACTIVITY_FOLLOW, 103, s.now - 50}};
    sim::RunChange second;
    second.newFollowers = Picked({FIRST_EXTRA, FIRST_EXTRA + 1});
    second.lostFollowers = Picked({101});
    second.vanished = Picked({102});
    second.lostFollowings = Picked({110});
    s.runs = {second};
    return s;
}

using Files = std::map<std::string, std::vector<uint8_t>>;

Files ReadAll(const host::testing::TempDir& dir) {
    Files files;
    for (const std::string& name : dir.Names()) {
        if (name.rfind("orbilan.log", 0) == 0) continue;
        // The index of account names and the accounts' name files are no history.
        if (name == ACCOUNT_INDEX_FILE || name.ends_with(ACCOUNT_NAME_FILE_SUFFIX)) continue;
        // Nor is the kept session.
        if (name.starts_with(KeptSessions::FILE_PREFIX)) continue;
        files[name] = host::ReadFile(dir.File(name)).value();
    }
    return files;
}

// The moment the history screens are left in every row. A post download still retrying in the background moves
// the virtual clock on meanwhile, so entries stamped at or after it count as stamped now.
const std::chrono::system_clock::time_point SAVE_MOMENT =
    std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 57);

// A history file as text, entry by entry, without the picture addresses: those name the simulator's port. The
// timeline's files hold the moments of their runs, which a retried post download moves on: their size tells
// whether a run was appended.
std::string Canonical(const std::string& name, const std::vector<uint8_t>& bytes) {
    // Its rows count the posts, which a failed post download leaves out, whatever the run.
    if (name.ends_with("timeline_runs")) {
        size_t segments = 0;
        std::string problem;
        journal::ReadSegments(bytes, [&](std::span<const uint8_t>) { ++segments; }, problem);
        return std::to_string(segments) + " runs " + problem;
    }
    // The engagement history by what it holds; its thumbnails name the port too.
    if (name.ends_with("engagement")) {
        EngagementHistory history;
        std::string problem;
        journal::ReadSegments(bytes, [&](std::span<const uint8_t> payload) {
            history.Apply(DecodeEngagementChange(payload));
        }, problem);
        size_t likers = 0;
        size_t comments = 0;
        for (const EngagementPost& post : history.posts) {
            likers += post.likers.size();
            comments += post.comments.size();
        }
        return problem + " posts " + std::to_string(history.posts.size()) + " likers " + std::to_string(likers) +
               " comments " + std::to_string(comments) + " liked " + std::to_string(history.liked.size()) +
               " tags " + std::to_string(history.tags.size()) + " gone " + std::to_string(history.gone.size());
    }
    if (name.find("profile_viewers") != std::string::npos || name.find("secret_admirers") != std::string::npos ||
        name.find("stories") != std::string::npos || name.find("timeline") != std::string::npos) {
        return std::to_string(bytes.size()) + " bytes";
    }
    std::string text;
    for (const FollowerDD& e : DecodeList<FollowerDD>(bytes)) {
        const Follower& f = *e.follower;
        const std::string since =
            e.timestamp >= SAVE_MOMENT ? "now" : std::to_string(e.timestamp.time_since_epoch().count());
        text += std::to_string(f.Id) + " " + f.Username.value_or("-") + " " + f.FullName.value_or("-") + " @" + since + " " + std::to_string(f.IsPrivate) +
                std::to_string(f.IsVerified) + std::to_string(f.FollowedByViewer) + std::to_string(f.IsNewProfileViewer) +
                std::to_string(f.IsNewSecretAdmirer) + "; ";
    }
    return text;
}

// The files that are not the same in both, or only in one, with both contents.
std::string Differing(const Files& a, const Files& b) {
    std::string report;
    for (const auto& [name, bytes] : a) {
        auto other = b.find(name);
        if (other == b.end()) {
            report += name + " only here\n";
        } else if (Canonical(name, bytes) != Canonical(name, other->second)) {
            report += name + ":\n  " + Canonical(name, bytes) + "\n  " + Canonical(name, other->second) + "\n";
        }
    }
    for (const auto& [name, bytes] : b) {
        if (!a.contains(name)) report += name + " missing\n";
    }
    return report;
}

// What a finished run left for the screens, as ids in order.
struct Counts {
    std::vector<int64_t> followersIdontFollow, followingsWhoDontFollowMe, newFollowers, lostFollowers, blockedUsers,
        newBlockedUsers, profileViewers, nonFollowerViewers, secretAdmirers;
    int32_t newProfileViewers = 0, newSecretAdmirers = 0, newStoryViewers = 0;
    bool operator==(const Counts&) const = default;
};

Counts CountsOf(const InstagramController& c) {
    return Counts{Ids(c.followersIdontFollow), Ids(c.followingsWhoDontFollowMe), Ids(c.newFollowers),
                  Ids(c.lostFollowers),         Ids(c.blockedUsers),              Ids(c.newBlockedUsers),
                  Ids(c.profileViewers),        Ids(c.nonFollowerViewers),        Ids(c.secretAdmirers),
                  c.newProfileViewers,          c.newSecretAdmirers,              c.newStoryViewers};
}

std::string Describe(const Counts& c) {
    std::ostringstream out;
    auto list = [&](const char* name, const std::vector<int64_t>& ids) {
        out << name << "=[";
        for (int64_t id : ids) out << id << " ";
        out << "] ";
    };
    list("followersIdontFollow", c.followersIdontFollow);
    list("followingsWhoDontFollowMe", c.followingsWhoDontFollowMe);
    list("newFollowers", c.newFollowers);
    list("lostFollowers", c.lostFollowers);
    list("blockedUsers", c.blockedUsers);
    list("profileViewers", c.profileViewers);
    list("nonFollowerViewers", c.nonFollowerViewers);
    out << "newProfileViewers=" << c.newProfileViewers << " newSecretAdmirers=" << c.newSecretAdmirers
        << " newStoryViewers=" << c.newStoryViewers;
    return out.str();
}

host::Task<void> TrayPage(InstagramController& controller, bool* failed) {
    try {
        co_await controller.GetOtherUserStories(0);
    } catch (...) {
        *failed = true;
    }
}

// One sign-in and run against the scenario's second state, from the stored history of the first.
class MatrixRun {
public:
    MatrixRun(const Files& history, std::optional<sim::Fault> fault) {
        for (const auto& [name, bytes] : history) host::WriteFileAtomic(data.File(name), bytes);
        sim::SimulatorOptions options;
        options.threads = 8;
        options.hangLimit = std::chrono::milliseconds(10'000);
        simulator = std::make_unique<sim::Simulator>(MatrixScenario(), options);
        simulator->Start();
        simulator->AdvanceRun();
        if (fault) simulator->AddFault(*fault);
        log->AddSink(capture);
        controller = std::make_unique<InstagramController>(
            ServiceConfig::Defaults().WithOrigin(simulator->Origin()), *log, *clock, host::DataDir(data.Path().string()),
            [] {
                HttpClientOptions http;
                // A hung request fails soon; the retries that follow cost no real time.
                http.requestTimeout = std::chrono::milliseconds(1000);
                return std::make_shared<DefaultHttpClient>(http);
            });
        GameManager::Register(*controller, nullptr, shell, nullptr, localizer);
    }
    ~MatrixRun() {
        controller.reset();
        GameManager::Clear();
        engine.reset();
        simulator->ReleaseHangs();
    }

    // Signs in and follows the run to its end; false when nothing ended (a hang of the app itself).
    // awaitEngagement: also the engagement step that follows a finished run (it waits for the post download).
    bool SignInAndRun(bool awaitEngagement = true) {
        shell.step = -1;
        bool done = false;
        host::Start(MarkDone(controller->LogIn(ME_NAME, ME_PASSWORD), &done), [](std::exception_ptr) {});
        if (!engine->StepUntil([&] { return done; }, 0.05, 40000)) return false;
        if (!controller->myUser) return true;
        // A finished run goes on with its engagement step, which stores a history of its own.
        return engine->StepUntil(
            [&] {
                return (shell.step == 5 && (!awaitEngagement || controller->engagement.run > 0)) ||
                       shell.Saw("OpenPopUp ErrorUI");
            },
            0.05, 40000);
    }

    bool TrayFails() {
        bool done = false;
        bool failed = false;
        host::Start(MarkDone(TrayPage(*controller, &failed), &done), [](std::exception_ptr) {});
        EXPECT_TRUE(engine->StepUntil([&] { return done; }, 0.05, 40000));
        return failed;
    }

    // The text the error pop-up was given, or "".
    std::string PopUpText() const {
        for (const std::string& call : shell.calls) {
            if (call.starts_with("SetErrorPopUpText ")) return call.substr(std::string_view("SetErrorPopUpText ").size());
        }
        return "";
    }

    std::optional<Outcome> Seen() const {
        const bool popUp = shell.Saw("OpenPopUp ErrorUI") && !PopUpText().empty();
        const bool message = std::any_of(shell.calls.begin(), shell.calls.end(),
                                         [](const std::string& call) { return call.starts_with("ShowLogError"); });
        if (popUp && !message) return Outcome::ErrorPopUp;
        if (message && !popUp) return Outcome::SignInMessage;
        if (!popUp && !message && shell.step == 5) return Outcome::Finished;
        return std::nullopt;
    }

    // What leaving the three history screens writes, at one fixed moment so that rows compare byte for byte.
    Files SaveAsTheScreensDo() {
        if (controller->myUser) {
            clock->SetNow(SAVE_MOMENT);
            controller->SaveNewFollowers();
            controller->SaveLostFollowers();
            controller->SaveBlockedUsers();
        }
        return ReadAll(data);
    }

    std::shared_ptr<host::VirtualClock> clock = std::make_shared<host::VirtualClock>();
    std::shared_ptr<host::Log> log = std::make_shared<host::Log>();
    std::shared_ptr<host::CaptureSink> capture = std::make_shared<host::CaptureSink>();
    host::testing::TempDir data;
    std::unique_ptr<host::Engine> engine =
        std::make_unique<host::Engine>(clock, log, host::Engine::Options{.poolThreads = 2});
    FakeShell shell{engine->Async()};
    FakeLocalizer localizer;
    std::unique_ptr<sim::Simulator> simulator;
    std::unique_ptr<InstagramController> controller;
};

// The history of the first run (its new followers stored) and what a run of the second state without faults
// shows and stores.
struct Reference {
    Files history;
    Counts counts;
    Files stored;
};

const Reference& TheReference() {
    static const Reference reference = [] {
        Reference r;
        {
            // The first run, against the scenario's first state, stores the feed's new followers.
            host::testing::TempDir data;
            auto clock = std::make_shared<host::VirtualClock>();
            auto log = std::make_shared<host::Log>();
            auto engine = std::make_unique<host::Engine>(clock, log, host::Engine::Options{.poolThreads = 2});
            FakeShell shell{engine->Async()};
            FakeLocalizer localizer;
            sim::Simulator simulator(MatrixScenario());
            simulator.Start();
            auto controller = std::make_unique<InstagramController>(
                ServiceConfig::Defaults().WithOrigin(simulator.Origin()), *log, *clock,
                host::DataDir(data.Path().string()));
            GameManager::Register(*controller, nullptr, shell, nullptr, localizer);
            bool done = false;
            host::Start(MarkDone(controller->LogIn(ME_NAME, ME_PASSWORD), &done), [](std::exception_ptr) {});
            EXPECT_TRUE(engine->StepUntil([&] { return done && shell.step == 5 && controller->engagement.run > 0; },
                                          0.05, 40000));
            controller->SaveNewFollowers();
            controller.reset();
            GameManager::Clear();
            engine.reset();
            r.history = ReadAll(data);
        }
        MatrixRun run(r.history, std::nullopt);
        EXPECT_TRUE(run.SignInAndRun());
        EXPECT_EQ(run.Seen(), Outcome::Finished);
        r.counts = CountsOf(*run.controller);
        r.stored = run.SaveAsTheScreensDo();
        return r;
    }();
    return reference;
}

class FaultMatrixTest : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(FaultMatrixTest, EveryFaultEndsInItsOutcomeAndAFailedRunKeepsTheHistory) {
    const EndpointCase& e = GetParam();
    const Reference& reference = TheReference();
    // The second state differs from the first in every list the history writers store.
    ASSERT_FALSE(reference.counts.newFollowers.empty());
    ASSERT_FALSE(reference.counts.lostFollowers.empty());
    ASSERT_FALSE(reference.counts.newBlockedUsers.empty());
    ASSERT_NE(Differing(reference.stored, reference.history), "");

    std::map<Outcome, int> tally;
    int rows = 0;
    int resends = 0;
    const std::vector<std::optional<int>> pages =
        e.paged ? std::vector<std::optional<int>>{0, 1, 2} : std::vector<std::optional<int>>{std::nullopt};
    for (const FaultKindCase& kind : FAULT_KINDS) {
        for (const std::optional<int>& page : pages) {
            for (const bool always : {false, true}) {
                ++rows;
                const std::string row = std::string(e.name) + " " + kind.name +
                                        (page ? " page " + std::to_string(*page) : std::string()) +
                                        (always ? " always" : " once");
                SCOPED_TRACE(row);
                sim::Fault fault;
                fault.endpoint = e.endpoint;
                fault.kind = kind.kind;
                fault.status = kind.status;
                fault.page = page;
                fault.member = e.member;
                fault.times = always ? -1 : 1;

                MatrixRun run(reference.history, fault);
                // A post download that keeps failing never ends, and the engagement step waits for it.
                const bool postsForever = e.endpoint == Endpoint::Medias && always;
                ASSERT_TRUE(run.SignInAndRun(!postsForever)) << "the app never reached an outcome";
                const std::optional<Outcome> seen = run.Seen();
                ASSERT_TRUE(seen) << "screen calls: " << ::testing::PrintToString(run.shell.calls);
                Outcome outcome = *seen;
                const bool tray = e.endpoint == Endpoint::Tray || e.endpoint == Endpoint::Reels;
                if (tray && outcome == Outcome::Finished && run.TrayFails()) outcome = Outcome::TrayError;
                // Endpoints the app asks once per row; a second request can only be the transport's.
                const bool askedOnce = e.endpoint == Endpoint::Home || e.endpoint == Endpoint::Login ||
                                       e.endpoint == Endpoint::OwnStories || e.endpoint == Endpoint::Activity || tray;
                const bool resent = askedOnce && kind.kind == FaultKind::Drop && !always &&
                                    run.simulator->Requests(e.endpoint).size() > 1;
                if (e.endpoint == Endpoint::Login) {
                    // Sent again only after a failure that was no verdict: four sends, or six with five waits.
                    const size_t most = !Passing(kind.kind) ? 1u : kind.status == 429 ? 6u : 4u;
                    EXPECT_LE(run.simulator->Requests(Endpoint::Login).size(), most) << "a sign-in was sent again";
                }
                const Outcome expected = Expected(e.endpoint, kind.kind, always, resent);
                if (resent) ++resends;
                ++tally[outcome];
                EXPECT_EQ(Name(outcome), std::string(Name(expected)));
                // A failure that stayed names its cause.
                if (outcome == Outcome::ErrorPopUp && Passing(kind.kind)) {
                    const char* key = kind.kind != FaultKind::Status ? "ERROR_UI.ERROR_CONNECTION"
                                      : kind.status == 429        ? "FAILURE_UI.RATE_LIMITED"
                                                                  : "FAILURE_UI.SERVICE_FAILED";
                    EXPECT_EQ(run.PopUpText(), std::string("text:") + key);
                }
                EXPECT_EQ(run.shell.offMainThread.load(), 0);

                const Counts counts = CountsOf(*run.controller);
                const Files stored = run.SaveAsTheScreensDo();
                if (outcome == Outcome::Finished || outcome == Outcome::TrayError) {
                    EXPECT_EQ(counts, reference.counts) << Describe(counts) << "\n  vs " << Describe(reference.counts);
                    Files compared = stored;
                    Files expectedFiles = reference.stored;
                    if (postsForever) {
                        std::erase_if(compared, [](const auto& f) { return f.first.ends_with("engagement"); });
                        std::erase_if(expectedFiles, [](const auto& f) { return f.first.ends_with("engagement"); });
                    }
                    EXPECT_EQ(Differing(compared, expectedFiles), "") << "the stored history differs from a run without faults";
                } else {
                    EXPECT_EQ(Differing(stored, reference.history), "") << "a failed run changed the stored history";
                }
            }
        }
    }
    std::cout << "fault matrix " << e.name << ": " << rows << " rows";
    for (const auto& [outcome, count] : tally) std::cout << ", " << count << " " << Name(outcome);
    std::cout << " (" << resends << " dropped request sent again by the transport)\n";
}

INSTANTIATE_TEST_SUITE_P(Endpoints, FaultMatrixTest, ::testing::ValuesIn(ENDPOINTS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbilan::sessiontest
