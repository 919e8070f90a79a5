/*
 * Builds follower records and stored entries from bare ids, and turns lists back into ids, so
 * tests can write expectations as short id lists.
 */
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../platform/TestSupport.h"
#include "session/records/FollowerDD.h"

namespace orbilan::testing_support {

// Each call makes a new record, so two accounts with the same id are equal by id but differ as
// pointers.
inline std::shared_ptr<Follower> Account(int64_t id, bool followedByViewer = true) {
    auto account = std::make_shared<Follower>();
    account->Id = id;
    account->Username = "user" + std::to_string(id);
    account->FullName = "User " + std::to_string(id);
    account->FollowedByViewer = followedByViewer;
    return account;
}

inline FollowerList Accounts(std::initializer_list<int64_t> ids) {
    FollowerList list;
    for (int64_t id : ids) list.push_back(Account(id));
    return list;
}

// Without a moment the entries share the clock's epoch, which suits tests where time plays no
// part.
inline FollowerDDList Entries(std::initializer_list<int64_t> ids,
                              std::chrono::system_clock::time_point at = std::chrono::system_clock::time_point{}) {
    FollowerDDList list;
    for (int64_t id : ids) list.push_back(FollowerDD{Account(id), at});
    return list;
}

inline std::vector<int64_t> Ids(const FollowerList& list) {
    std::vector<int64_t> ids;
    for (const auto& account : list) ids.push_back(account->Id);
    return ids;
}

inline std::vector<int64_t> Ids(const FollowerDDList& list) {
    std::vector<int64_t> ids;
    for (const auto& entry : list) ids.push_back(entry.follower->Id);
    return ids;
}

}  // namespace orbilan::testing_support
