#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/async/Start.h"
#include "host/platform/Clock.h"
#include "host/platform/Log.h"
#include "service/DefaultHttpClient.h"
#include "service/Instagram.h"
#include "service/exceptions/InstagramException.h"
#include "sim/Simulator.h"

namespace orbilan::simtest {

inline constexpr std::int64_t ME = 17841400000001;
inline constexpr const char* MY_NAME = "me.test";
// Holds the form's own separators, so a client that does not escape them sends a different password.
inline constexpr const char* PASSWORD = "pw&canary=1 \xc3\xb1+%";
inline constexpr const char* TOKEN = "tokencanary9f3a";

// The account as the simulator knows it: 137 followers in pages of 50, 30 posts in pages of 24, two own stories with
// ten listed viewers each, a tray of 14 reels and a small activity feed.
inline nlohmann::json BaseScenario() {
    return nlohmann::json::parse(R"({
      "seed": 11, "now": 1700000000, "pageSize": 50, "mediaPageSize": 24, "csrfToken": "tokencanary9f3a",
      "account": {"id": "17841400000001", "username": "me.test", "password": "pw&canary=1 \u00f1+%", "fullName": "Me"},
      "accounts": [{"id": "11", "username": "ann lee", "fullName": "Ann", "followerCount": 7, "postCount": 30}],
      "strangers": 20,
      "followers": {"count": 137},
      "followings": {"count": 40, "fromFollowers": 25},
      "posts": {"count": 30},
      "stories": {"count": 2, "viewers": 10, "hidden": 2},
      "tray": {"count": 14},
      "activity": {"follows": 3, "likes": 5}
    })");
}

// The real client over DefaultHttpClient against the simulator on 127.0.0.1; retry pauses run on a virtual clock.
class ClientOnSim : public ::testing::Test {
protected:
    void Boot(const nlohmann::json& scenario = BaseScenario(), sim::SimulatorOptions options = {},
              std::string password = PASSWORD) {
        simulator = std::make_unique<sim::Simulator>(sim::Scenario::FromJson(scenario.dump()), std::move(options));
        simulator->Start();
        log.AddSink(sink);
        http = std::make_shared<DefaultHttpClient>();
        client = std::make_unique<Instagram>(http, log, clock, ServiceConfig::Defaults().WithOrigin(simulator->Origin()),
                                             MY_NAME, std::move(password));
    }

    // Throws when refused, so a test never goes on without a session (the post listing would retry forever).
    void SignIn() {
        host::SyncWait(client->Login());
        if (!client->IsLoggedIn) throw std::runtime_error("the simulator refused the sign-in");
        simulator->ClearRequests();
        clock.ClearDelays();
        sink->Clear();
    }

    // The decoded "variables" of a recorded GraphQL request.
    static nlohmann::json Variables(const sim::RecordedRequest& request) {
        return nlohmann::json::parse(request.Query("variables").value_or("null"));
    }

    // The post listing never gives up by itself; this ends it should the service keep failing.
    std::function<bool()> PostListingGuard() const {
        return [this] { return simulator->Requests(sim::Endpoint::Medias).size() > 50; };
    }

    static std::vector<std::int64_t> Ids(const FollowerList& list) {
        std::vector<std::int64_t> ids;
        for (const FollowerPtr& account : list) ids.push_back(account->Id);
        return ids;
    }

    std::unique_ptr<sim::Simulator> simulator;
    host::Log log;
    std::shared_ptr<host::CaptureSink> sink = std::make_shared<host::CaptureSink>();
    host::VirtualClock clock;
    std::shared_ptr<DefaultHttpClient> http;
    std::unique_ptr<Instagram> client;
};

}  // namespace orbilan::simtest
