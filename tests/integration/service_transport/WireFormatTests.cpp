// What goes over the wire, byte for byte, read by a server that keeps each request as it arrived.
#include <gtest/gtest.h>

#include <string>

#include "TestServers.h"
#include "host/async/AsyncContext.h"
#include "host/async/Start.h"
#include "service/DefaultHttpClient.h"
#include "service/Endpoints.h"

namespace orbilan {
namespace {

using testing::RawServer;

// RawServer closes each connection after one response. Connection: close tells the client so, and
// it opens a new connection for the next request instead of reusing a dead one.
const char* const OK_WITH_COOKIE =
    "HTTP/1.1 200 OK\r\nSet-Cookie: sid=s1; Path=/\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";

// Adding 2 keeps the line break that ends the last header. That way every header, the last
// included, can be searched for as a line with a break on both sides.
std::string Head(const std::string& request) { return request.substr(0, request.find("\r\n\r\n") + 2); }
std::string Body(const std::string& request) { return request.substr(request.find("\r\n\r\n") + 4); }
std::string RequestLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }
// Only the head is lowered, so nameLower must already be in lower case. The leading line break
// ties the match to the start of a header: "agent" is not found in "User-Agent:".
bool HasHeader(const std::string& request, const std::string& nameLower) {
    std::string head = Head(request);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head.find("\r\n" + nameLower + ":") != std::string::npos;
}

// The order of the members matters: endpoints takes its origin from server.Url(""), so the server
// must be bound before it is built. Each test gets a fresh fixture, and with it an empty request
// list and a client without cookies.
class WireFormatTest : public ::testing::Test {
protected:
    host::AsyncContext context{2};
    RawServer server{OK_WITH_COOKIE};
    DefaultHttpClient client;
    Endpoints endpoints{ServiceConfig::Defaults().WithOrigin(server.Url(""))};
};

TEST_F(WireFormatTest, EscapedArgumentsReachTheServerUnchanged) {
    host::SyncWait(client.GetAsync(endpoints.GetAccountFollowersJsonLink(GraphQlVariables().Add("id", "1").ToString())));
    host::SyncWait(client.GetAsync(endpoints.GetAccountPageLink("ana peña")));
    host::SyncWait(client.GetAsync(endpoints.GetUsernameLink()));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The escapes are in lower case here (%7b) and in upper case in the third request (%7B). Both
    // must arrive as they were built, so a client that normalised escapes would fail one of the
    // two.
    EXPECT_EQ(RequestLine(requests[0]),
              "GET /graphql/query/?query_hash=c76146de99bb02f6415203be841dd25a&variables=%7b%22id%22%3a%221%22%7d "
              "HTTP/1.1");
    // The space becomes a plus sign, and ñ becomes the two escapes of its UTF-8 bytes, C3 and B1.
    EXPECT_EQ(RequestLine(requests[1]), "GET /ana+pe%c3%b1a HTTP/1.1");
    EXPECT_EQ(RequestLine(requests[2]),
              "GET /graphql/query/?query_hash=be74df6f00b60e676929508979bee98c"
              "&variables=%7B%22has_threaded_comments%22%3Atrue%7D HTTP/1.1");
}

TEST_F(WireFormatTest, GetCarriesNoHeadersOfOursAndAsksForNoCompression) {
    host::SyncWait(client.GetAsync(server.Url("/first")));
    host::SyncWait(client.GetAsync(server.Url("/second")));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const std::string& r : requests) {
        EXPECT_FALSE(HasHeader(r, "accept-encoding")) << r;
        EXPECT_FALSE(HasHeader(r, "user-agent")) << r;
        EXPECT_FALSE(HasHeader(r, "content-type")) << r;
    }
    // The first request goes out before any response has set a cookie; the second must carry the
    // one that came with the first answer.
    EXPECT_FALSE(HasHeader(requests[0], "cookie"));
    EXPECT_NE(Head(requests[1]).find("\r\nCookie: sid=s1\r\n"), std::string::npos) << requests[1];
}

TEST_F(WireFormatTest, PostSendsHeadersInOrderAndTheFormBody) {
    HttpHeaders headers = {{"referer", "https://example.test/someone/"},
                           {"X-CSRFToken", "tok"},
                           {"user-agent", "agent/1"},
                           {"accept", "*/*"},
                           {"accept-encoding", "gzip, deflate, br"},
                           {"x-request-with", "XMLHttpRequest"},
                           {"x-empty", ""}};
    auto result = host::SyncWait(client.PostAsync(server.Url("/login"), "user=a%26b&pass=x%3Dy", headers));
    EXPECT_EQ(result.Code, 200);
    EXPECT_EQ(result.ResponseBody, "ok");

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string head = Head(requests[0]);
    EXPECT_EQ(RequestLine(requests[0]), "POST /login HTTP/1.1");
    size_t last = 0;
    for (const auto& [name, value] : headers) {
        // The search is case-sensitive, so the spelling of each name is checked along with its
        // place. A header with an empty value is expected as "x-empty:" with no space after the
        // colon.
        std::string line = "\r\n" + name + (value.empty() ? ":" : ": " + value) + "\r\n";
        size_t at = head.find(line);
        ASSERT_NE(at, std::string::npos) << "missing " << line << " in\n" << head;
        // The request line comes before all headers, so even the first match lies beyond 0. Each
        // later one must start further on, which proves the order of the list.
        EXPECT_GT(at, last) << name << " out of order";
        last = at;
    }
    // The headers passed in hold no content type, so this one is added by the client because there
    // is a form body.
    EXPECT_NE(head.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << head;
    // RawServer answers only after it has read the whole body and never sends an interim 100
    // response, so a client that asked for one would be left waiting.
    EXPECT_FALSE(HasHeader(requests[0], "expect"));
    EXPECT_EQ(Body(requests[0]), "user=a%26b&pass=x%3Dy");
}

TEST_F(WireFormatTest, BarePostAndCookiesOnlyPostDifferOnlyInTheFormType) {
    host::SyncWait(client.GetAsync(server.Url("/home")));  // takes the cookie
    // Without a body the client must not announce a form type, but the cookie taken from /home
    // still goes along.
    host::SyncWait(client.PostAsync(server.Url("/bare"), std::nullopt, std::nullopt));
    host::SyncWait(client.PostAsyncCookies(server.Url("/web/friendships/42/unfollow/"), "a=1&b=2",
                                           HttpHeaders{{"X-CSRFToken", "tok"}, {"referer", "r"}}));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);

    const std::string& bare = requests[1];
    EXPECT_EQ(RequestLine(bare), "POST /bare HTTP/1.1");
    EXPECT_FALSE(HasHeader(bare, "content-type")) << bare;
    EXPECT_NE(Head(bare).find("\r\nCookie: sid=s1\r\n"), std::string::npos) << bare;
    EXPECT_EQ(Body(bare), "");

    const std::string& unfollow = requests[2];
    EXPECT_EQ(RequestLine(unfollow), "POST /web/friendships/42/unfollow/ HTTP/1.1");
    // Neither the "a=1&b=2" nor the two headers handed to PostAsyncCookies reach the wire. What
    // remains is an empty POST with a form type, a zero length and the cookie.
    EXPECT_EQ(Body(unfollow), "");
    EXPECT_NE(Head(unfollow).find("\r\nContent-Length: 0\r\n"), std::string::npos) << unfollow;
    EXPECT_NE(Head(unfollow).find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    EXPECT_NE(Head(unfollow).find("\r\nCookie: sid=s1\r\n"), std::string::npos) << unfollow;
    EXPECT_FALSE(HasHeader(unfollow, "x-csrftoken"));
    EXPECT_FALSE(HasHeader(unfollow, "referer"));
}

TEST_F(WireFormatTest, HeaderWithALineBreakIsRefusedBeforeAnythingIsSent) {
    // Four ways to break a header: a line break in the value that would start a second header, a
    // space in the name, an empty name, and a NUL in the value. The last one needs the explicit
    // length 3, as the string would otherwise end after "a".
    for (const HttpHeaders& bad : {HttpHeaders{{"X-CSRFToken", "tok\r\nX-Injected: 1"}},
                                   HttpHeaders{{"Bad Name", "v"}}, HttpHeaders{{"", "v"}},
                                   HttpHeaders{{"X-A", std::string("a\0b", 3)}}}) {
        EXPECT_THROW(host::SyncWait(client.PostAsync(server.Url("/x"), "a=1", bad)), std::invalid_argument);
    }
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace orbilan
