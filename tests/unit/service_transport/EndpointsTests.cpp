/*
 * Fixes the exact text of service links and of the JSON variables they carry. Endpoints takes its
 * origin from a ServiceConfig and puts escaped arguments into link templates; GraphQlVariables
 * builds a JSON object in call order, and its ToString feeds the query links. Such text is escaped
 * twice by different rules: first as JSON strings, then byte by byte for the link.
 */
#include <gtest/gtest.h>

#include <string>

#include "service/Endpoints.h"

namespace orbilan {
namespace {

ServiceConfig Config(std::string origin = "https://example.test") {
    ServiceConfig c = ServiceConfig::Defaults();
    return c.WithOrigin(origin);
}

// Letters, digits and -._~*() pass, a space becomes '+', and the other bytes listed become '%'
// with two lowercase hex digits. ñ is two UTF-8 bytes, hence "%c3%b1". A '%' is escaped too, so
// text that is already escaped, such as "%7B", comes out as "%257B".
TEST(EscapeTest, EscapesEachByteAsTheServiceExpects) {
    struct Case {
        // std::string, not a C string, so the last case can carry a zero byte inside.
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"", ""},
        {"plain_name.1-2~*()", "plain_name.1-2~*()"},
        {"two words", "two+words"},
        {"ñ", "%c3%b1"},
        {"\x7f\x1f\t", "%7f%1f%09"},
        {"@&;:<>=?\"'/\\!#%+$,{}|^[]`", "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b%24%2c%7b%7d%7c%5e%5b%5d%60"},
        {"a+b c", "a%2bb+c"},
        {"%7B", "%257B"},
        {"\xf0\x9f\x98\x80", "%f0%9f%98%80"},
        {std::string("a\0b", 3), "a%00b"},
    };
    for (const Case& c : cases) EXPECT_EQ(Endpoints::Escape(c.in), c.out) << c.in;
}

TEST(EndpointsTest, BuildsEveryLinkUnderTheOrigin) {
    Endpoints e(Config());
    const std::string o = "https://example.test";
    EXPECT_EQ(e.BaseUrl, o);
    EXPECT_EQ(e.LoginUrl, o + "/accounts/login/ajax/");
    EXPECT_EQ(e.GetAccountPageLink("jo doe"), o + "/jo+doe");
    EXPECT_EQ(e.GetAccountPageLink("peña"), o + "/pe%c3%b1a");
    // The fixed variables use uppercase hex and are not passed through Escape, which would write
    // lowercase.
    EXPECT_EQ(e.GetUsernameLink(), o + "/graphql/query/?query_hash=be74df6f00b60e676929508979bee98c"
                                       "&variables=%7B%22has_threaded_comments%22%3Atrue%7D");
    EXPECT_EQ(e.GetAccountStoriesLink(), o + "/graphql/query/?query_id=17890626976041463&variables=%5B%5D");
    EXPECT_EQ(e.GetActivityJsonLink(), o + "/accounts/activity/?__a=1&include_reel=true");
    EXPECT_EQ(e.GetFollowLink(42), o + "/web/friendships/42/follow/");
    EXPECT_EQ(e.GetUnfollowLink(42), o + "/web/friendships/42/unfollow/");
    EXPECT_EQ(e.GetUnfollowLink("42"), o + "/web/friendships/42/unfollow/");
    EXPECT_EQ(e.GetTopSearchLink("a&b"), o + "/web/search/topsearch/?context=blended&query=a%26b&include_reel=false");

    // The escaped form of {"id":"1"}, shared by the six query links below.
    const std::string id1 = "%7b%22id%22%3a%221%22%7d";
    const std::string q = o + "/graphql/query/?";
    EXPECT_EQ(e.GetAccountMediasJsonLink(R"({"id":"1"})"),
              q + "query_hash=42323d64886122307be10013ad2dcc44&variables=" + id1);
    EXPECT_EQ(e.GetAccountFollowersJsonLink(R"({"id":"1"})"),
              q + "query_hash=c76146de99bb02f6415203be841dd25a&variables=" + id1);
    EXPECT_EQ(e.GetAccountFollowingsJsonLink(R"({"id":"1"})"),
              q + "query_hash=d04b0a864b4b54837c0d870b0e77e076&variables=" + id1);
    EXPECT_EQ(e.GetMediaLikesJsonLink(R"({"id":"1"})"),
              q + "query_hash=d5d763b1e2acf209d62d22d184488e57&variables=" + id1);
    EXPECT_EQ(e.GetAccountStoriesJsonLink(R"({"id":"1"})"),
              q + "query_hash=5ff0ea71b469b0c684df3e608a5af0b3&variables=" + id1);
    EXPECT_EQ(e.GetOtherUserStoriesJsonLink(R"({"id":"1"})"),
              q + "query_id=17873473675158481&variables=" + id1);
}

TEST(EndpointsTest, AbsentArgumentLeavesThePlaceholderEmpty) {
    Endpoints e(Config());
    // The link gets an empty path segment and nothing is thrown, so a caller that needs an id has
    // to check it first.
    EXPECT_EQ(e.GetFollowLink(std::nullopt), "https://example.test/web/friendships//follow/");
    EXPECT_EQ(e.GetAccountFollowersJsonLink(std::nullopt),
              "https://example.test/graphql/query/?query_hash=c76146de99bb02f6415203be841dd25a&variables=");
}

TEST(EndpointsTest, RefusesAnOriginThatWasSetWithoutTheCheck) {
    ServiceConfig c = ServiceConfig::Defaults();
    // The field is public, so this assignment bypasses WithOrigin and its check; the constructor
    // has to check again.
    c.webOrigin = "http://example.test";
    // Braces are needed: Endpoints(c); would declare a new variable named c instead of building a
    // temporary.
    EXPECT_THROW(Endpoints{c}, std::invalid_argument);
}

TEST(GraphQlVariablesTest, WritesCompactlyInTheOrderGiven) {
    EXPECT_EQ(GraphQlVariables().ToString(), "{}");
    EXPECT_EQ(GraphQlVariables().Add("id", "1").ToString(), R"({"id":"1"})");
    EXPECT_EQ(GraphQlVariables().Add("id", "123").Add("first", "2147483647").Add("after", "").ToString(),
              R"({"id":"123","first":"2147483647","after":""})");
    EXPECT_EQ(GraphQlVariables()
                  .Add("only_stories", true)
                  .Add("stories_prefetch", true)
                  .Add("stories_video_dash_manifest", false)
                  .ToString(),
              R"({"only_stories":true,"stories_prefetch":true,"stories_video_dash_manifest":false})");
    // 9223372036854775807 has to appear digit for digit; a double would round it up by one.
    EXPECT_EQ(GraphQlVariables()
                  .Add("precomposed_overlay", false)
                  .Add("reel_ids", std::vector<int64_t>{7, -1, 9223372036854775807})
                  .ToString(),
              R"({"precomposed_overlay":false,"reel_ids":[7,-1,9223372036854775807]})");
    // Member order is the caller's, not alphabetical.
    EXPECT_EQ(GraphQlVariables().Add("z", 1).Add("a", 2).AddNull("m").ToString(), R"({"z":1,"a":2,"m":null})");
    EXPECT_EQ(GraphQlVariables().Add("ids", std::vector<std::string>{"a", "b"}).Add("e", std::vector<int64_t>{})
                  .ToString(),
              R"({"ids":["a","b"],"e":[]})");
}

TEST(GraphQlVariablesTest, EscapesStringsAsJson) {
    std::string cursor = std::string("q\"\\\n\t\x01/ñ");
    EXPECT_EQ(GraphQlVariables().Add("after", cursor).ToString(), "{\"after\":\"q\\\"\\\\\\n\\t\\u0001/ñ\"}");
}

TEST(GraphQlVariablesTest, GoesIntoTheLinkEscaped) {
    Endpoints e(Config());
    std::string link = e.GetAccountFollowersJsonLink(GraphQlVariables().Add("id", "1").Add("after", "a b").ToString());
    // 10 is the length of "variables=", so the comparison covers the value alone.
    EXPECT_EQ(link.substr(link.find("variables=") + 10), "%7b%22id%22%3a%221%22%2c%22after%22%3a%22a+b%22%7d");
}

}  // namespace
}  // namespace orbilan
