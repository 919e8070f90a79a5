#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "sim/Scenario.h"

namespace orbilan::test {

// An account of the simulated service, with its names.
inline sim::Account SimPerson(int64_t id, std::string username, std::string fullName) {
    sim::Account account;
    account.id = id;
    account.username = std::move(username);
    account.fullName = std::move(fullName);
    return account;
}

// One of the plain accounts a scenario fills its lists with: "acct101", "Account 101".
inline sim::Account SimPerson(int64_t id) {
    return SimPerson(id, "acct" + std::to_string(id), "Account " + std::to_string(id));
}

}  // namespace orbilan::test
