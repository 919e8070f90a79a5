// One odd member (text a strict reader refuses, a number beyond 64 bits or a double) costs no answer: the client
// repairs the text, keeps such a number as text where text is wanted and leaves a number field at its default.
#include "ClientOnSim.h"

namespace orbilan::simtest {
namespace {

using sim::Endpoint;
using sim::Fault;
using sim::FaultKind;
using sim::OddValue;

// The use decides which odd values a row is run with and what follows the entry count in the
// expected text: the value as text, a 0, or nothing.
enum class MemberUse {
    Text,    // read into a text field: shows how the odd value arrived
    Number,  // read into a number field: odd text there is plainly wrong, so only the odd numbers are sent
    Unread,  // the client never reads it
};

// Runs the operation and describes what it yielded: "<entries> <the member's value as the client holds it>".
using Observe = std::string (*)(Instagram& client, const std::function<bool()>& stopPosts);

// One place in one endpoint's answer, and an operation that reads that answer. The path must lead
// to the entry the observation looks at: edges/0 goes with the first element of the list.
struct OddMemberRow {
    const char* name;
    Endpoint endpoint;
    const char* member;
    MemberUse use;
    Observe observe;
    const char* entries;  // the first word of every observation
};
void PrintTo(const OddMemberRow& row, std::ostream* os) { *os << row.name; }

std::string Count(size_t n) { return std::to_string(n); }

// The lambdas capture nothing, as they have to convert to the Observe pointer. An operation that
// yields no entries returns a text that differs from the expected one, so the failure shows as a
// readable comparison. Example: FollowerName with the huge exponent must give "137 1e400".
const OddMemberRow ROWS[] = {
    {"FollowerName", Endpoint::Followers, "/data/user/edge_followed_by/edges/0/node/full_name", MemberUse::Text,
     [](Instagram& c, const std::function<bool()>&) {
         FollowerList list = host::SyncWait(c.GetMyFollowers());
         // The marker keeps a member that was dropped apart from one that arrived with a wrong or
         // empty text. With an empty list, at() throws and the test fails there.
         return Count(list.size()) + " " + list.at(0)->FullName.value_or("<absent>");
     },
     "137"},
    {"FollowerNewMember", Endpoint::Followers, "/data/user/edge_followed_by/edges/*/node/pronouns", MemberUse::Unread,
     [](Instagram& c, const std::function<bool()>&) { return Count(host::SyncWait(c.GetMyFollowers()).size()); },
     "137"},
    {"FollowingCount", Endpoint::Followings, "/data/user/edge_follow/count", MemberUse::Unread,
     [](Instagram& c, const std::function<bool()>&) { return Count(host::SyncWait(c.GetMyFollowings()).size()); },
     "40"},
    {"ProfileBiography", Endpoint::Profile, "/entry_data/ProfilePage/0/graphql/user/biography", MemberUse::Text,
     [](Instagram& c, const std::function<bool()>&) {
         std::optional<User> user = host::SyncWait(c.GetAccount(MY_NAME));
         return user ? "1 " + user->Biography.value_or("<absent>") : std::string("0");
     },
     "1"},
    {"ProfileFollowerCount", Endpoint::Profile, "/entry_data/ProfilePage/0/graphql/user/edge_followed_by/count",
     MemberUse::Number,
     [](Instagram& c, const std::function<bool()>&) {
         std::optional<User> user = host::SyncWait(c.GetAccount(MY_NAME));
         return user ? "1 " + std::to_string(user->FollowedBy.value().Count) : std::string("0");
     },
     "1"},
    {"PostCaption", Endpoint::Medias,
     "/data/user/edge_owner_to_timeline_media/edges/0/node/edge_media_to_caption/edges/0/node/text", MemberUse::Text,
     [](Instagram& c, const std::function<bool()>&) {
         // Account 11 has 30 posts and 21 are asked for, hence the 21 entries. PostTime covers the
         // same endpoint through the listing of the own posts.
         std::optional<Page<Media>> page = host::SyncWait(c.GetMediasPageByUserId(11, 21, ""));
         if (!page) return std::string("0");
         return Count(page->list.size()) + " " +
                page->list.at(0).Caption.value().Edges.value().at(0).Node.value().Text.value_or("<absent>");
     },
     "21"},
    {"PostTime", Endpoint::Medias, "/data/user/edge_owner_to_timeline_media/edges/0/node/taken_at_timestamp",
     MemberUse::Number,
     [](Instagram& c, const std::function<bool()>& stopPosts) {
         // The one operation here that takes the stop condition: a client that failed every answer
         // would otherwise depend on its own limit to end.
         std::vector<Media> posts = host::SyncWait(c.GetMyMedias(ME, stopPosts));
         return Count(posts.size()) + " " + (posts.empty() ? "-" : std::to_string(posts[0].TakenAtTimestamp));
     },
     "30"},
    {"ActivityTimes", Endpoint::Activity, "/graphql/user/activity_feed/edge_web_activity_feed/edges/*/node/timestamp",
     MemberUse::Unread,
     [](Instagram& c, const std::function<bool()>&) {
         // Both account lists are left empty, as the number of new followers has to be 3 without
         // them, the "follows" of the scenario.
         ProfileViewersResult result;
         host::SyncWait(c.GetProfileViewers({}, {}, result));
         return Count(result.newFollowers.size());
     },
     "3"},
    {"StoryViewCount", Endpoint::OwnStories,
     "/data/user/feed_reels_tray/edge_reels_tray_to_reel/edges/0/node/items/0/story_view_count", MemberUse::Number,
     [](Instagram& c, const std::function<bool()>&) {
         StoryList stories = host::SyncWait(c.GetStories());
         return Count(stories.size()) + " " + (stories.empty() ? "-" : std::to_string(stories[0].StoryViewCount));
     },
     "2"},
    {"StoryViewerName", Endpoint::OwnStories,
     "/data/user/feed_reels_tray/edge_reels_tray_to_reel/edges/0/node/items/0/edge_story_media_viewers/edges/0/node/"
     "full_name",
     MemberUse::Text,
     [](Instagram& c, const std::function<bool()>&) {
         StoryList stories = host::SyncWait(c.GetStories());
         if (stories.empty()) return std::string("0");
         return Count(stories.size()) + " " + stories[0].StoryViewers.value().at(0)->FullName.value_or("<absent>");
     },
     "2"},
    {"SearchHitName", Endpoint::TopSearch, "/users/0/user/full_name", MemberUse::Text,
     [](Instagram& c, const std::function<bool()>&) {
         FollowerList hits = host::SyncWait(c.SearchUser("ann lee"));
         // The number of hits is not part of this check, so a fixed word stands where other rows
         // put their count.
         return hits.empty() ? std::string("none") : "hits " + hits[0]->FullName.value_or("<absent>");
     },
     "hits"},
};

struct OddKind {
    OddValue odd;
    const char* asText;  // how a text field holds it
};
// The two broken texts arrive with U+FFFD, the Unicode replacement character, in place of what
// could not be read, and the text around it survives. The two numbers keep their digits as
// written, because a conversion to a numeric type would lose them.
const OddKind KINDS[] = {
    {OddValue::LoneSurrogate, "Ana \xEF\xBF\xBD"},
    {OddValue::InvalidUtf8, "Ana \xEF\xBF\xBD("},
    {OddValue::HugeInteger, "184467440737095516150"},
    {OddValue::HugeExponent, "1e400"},
};

class OddMemberTest : public ClientOnSim, public ::testing::WithParamInterface<OddMemberRow> {};

TEST_P(OddMemberTest, CostsNoAnswer) {
    const OddMemberRow& row = GetParam();
    Boot();
    SignIn();
    // Requests are cleared before each odd value, so the limit of 10 applies to each round anew.
    const std::function<bool()> stopPosts = [this] { return simulator->Requests(Endpoint::Medias).size() > 10; };
    for (const OddKind& kind : KINDS) {
        const bool number = kind.odd == OddValue::HugeInteger || kind.odd == OddValue::HugeExponent;
        // Number rows therefore run two of the four kinds, the others all four.
        if (row.use == MemberUse::Number && !number) continue;
        SCOPED_TRACE(sim::OddValueText(kind.odd));
        // One session serves all rounds, so the traces of the previous one have to go. The fault
        // matters most: it is added with times -1 and would still be active beside the next one.
        simulator->ClearRequests();
        simulator->ClearFaults();
        clock.ClearDelays();
        sink->Clear();
        // Every answer of the endpoint carries it, so a client that fails the answer fails every retry too.
        simulator->AddFault({.endpoint = row.endpoint, .kind = FaultKind::OddMember, .member = row.member, .times = -1,
                             .odd = kind.odd});

        // Worked through for ProfileFollowerCount: "1" for the profile that was found, then " 0",
        // because the number 137 was replaced by one the field cannot hold. FollowingCount expects
        // just "40".
        std::string expected = row.entries;
        if (row.use == MemberUse::Text) expected += std::string(" ") + kind.asText;
        if (row.use == MemberUse::Number) expected += " 0";
        EXPECT_EQ(row.observe(*client, stopPosts), expected) << sink->AllText();
        const auto requests = simulator->Requests(row.endpoint);
        ASSERT_FALSE(requests.empty());
        // The odd answer has to come with status 200; otherwise the round would show how the
        // client handles a refused request, not an odd member.
        EXPECT_EQ(requests.front().status, 200);
        // Ordinary pacing stays within the limit: 1 second before a request of the post listing,
        // 1.5 before a single page. A failed answer would add 2 seconds in the post listing and 4
        // in the follower listings.
        for (double pause : clock.Delays()) EXPECT_LE(pause, 1.5) << "a retry pause: the answer was failed";
        for (const auto& entry : sink->Entries()) EXPECT_NE(entry.level, host::LogLevel::Error) << entry.line;
    }
}

INSTANTIATE_TEST_SUITE_P(Endpoints, OddMemberTest, ::testing::ValuesIn(ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbilan::simtest
