/*
 * Checks the service settings and the rule for which web origins are accepted. CheckOrigin is run
 * over a table of origins and either returns a canonical form or throws std::invalid_argument.
 * WithOrigin is then shown to apply that rule while it derives a new configuration from an
 * existing one.
 */
#include <gtest/gtest.h>

#include <string>

#include "service/ServiceConfig.h"

namespace orbilan {
namespace {

TEST(ServiceConfigTest, DefaultsHaveTheServiceFormats) {
    ServiceConfig c = ServiceConfig::Defaults();
    EXPECT_EQ(c.webOrigin.rfind("https://", 0), 0u);
    // CheckOrigin drops a trailing slash too, so the default already has the canonical ending.
    EXPECT_NE(c.webOrigin.back(), '/');
    EXPECT_EQ(c.appId.size(), 15u);
    EXPECT_EQ(c.appId.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(c.appId, "936619743392459") << "the id the service's own web client sends";
    EXPECT_EQ(c.buildId.size(), 12u);
    EXPECT_EQ(c.buildId.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(ServiceConfigTest, AcceptsHttpsAnywhereAndPlainHttpOnlyOnLoopback) {
    struct Case {
        const char* origin;
        const char* canonical;  // null: refused
    };
    // Scheme and host come back in lower case and a trailing slash is dropped, but a given port
    // stays, even port 80 for http. Plain http is judged on the whole host: numeric hosts in the
    // 127 block pass, while one with three parts, a part of 256 or further labels behind it is
    // refused. With https the host may be remote, but a path, a query, port 0 or port 99999 is
    // still refused.
    const Case cases[] = {
        {"https://www.example.com", "https://www.example.com"},
        {"HTTPS://WWW.Example.com/", "https://www.example.com"},
        {"https://10.0.0.1:8443", "https://10.0.0.1:8443"},
        {"http://127.0.0.1:5000", "http://127.0.0.1:5000"},
        {"http://127.255.3.4", "http://127.255.3.4"},
        {"http://localhost:80", "http://localhost:80"},
        {"http://LocalHost", "http://localhost"},
        {"http://[::1]:8080", "http://[::1]:8080"},
        {"http://example.com", nullptr},
        {"http://10.0.0.1:5000", nullptr},
        {"http://128.0.0.1", nullptr},
        {"http://127.0.0.1.example.com", nullptr},
        {"http://127.0.0.256", nullptr},
        {"http://127.0.0", nullptr},
        {"http://localhost.example.com", nullptr},
        {"http://[::2]", nullptr},
        {"http://127.0.0.1@example.com", nullptr},  // the real host is after the '@'
        {"http://127.0.0.1:80@example.com", nullptr},
        {"https://example.com/path", nullptr},
        {"https://example.com?x=1", nullptr},
        {"https://example.com:0", nullptr},
        {"https://example.com:99999", nullptr},
        {"https://example.com:8x", nullptr},
        {"https://", nullptr},
        {"ftp://127.0.0.1", nullptr},
        {"127.0.0.1:5000", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        if (c.canonical) {
            EXPECT_EQ(CheckOrigin(c.origin), c.canonical) << c.origin;
        } else {
            EXPECT_THROW(CheckOrigin(c.origin), std::invalid_argument) << c.origin;
        }
    }
}

TEST(ServiceConfigTest, RefusalSaysWhy) {
    try {
        CheckOrigin("http://example.com");
        FAIL() << "plain http to a remote host was accepted";
    } catch (const std::invalid_argument& e) {
        // Only the word "loopback" is required, so the rest of the message may change.
        EXPECT_NE(std::string(e.what()).find("loopback"), std::string::npos) << e.what();
    }
}

TEST(ServiceConfigTest, WithOriginMovesTheRefererAlongAndKeepsTheIds) {
    ServiceConfig base{"https://service.example", "https://service.example/someone/", "123456789012345",
                       "0123456789ab"};
    ServiceConfig sim = base.WithOrigin("http://127.0.0.1:4000");
    EXPECT_EQ(sim.webOrigin, "http://127.0.0.1:4000");
    // The referer began with the old origin, so that part is exchanged and its path stays.
    EXPECT_EQ(sim.profileReferer, "http://127.0.0.1:4000/someone/");
    EXPECT_EQ(sim.appId, base.appId);
    EXPECT_EQ(sim.buildId, base.buildId);

    base.profileReferer = "https://elsewhere.example/p/";
    // A referer on another host does not begin with the origin and is kept as it is.
    EXPECT_EQ(base.WithOrigin("http://localhost:1").profileReferer, "https://elsewhere.example/p/");
    EXPECT_THROW(base.WithOrigin("http://203.0.113.5:80"), std::invalid_argument);
}

}  // namespace
}  // namespace orbilan
