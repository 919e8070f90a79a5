#pragma once

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session/records/FollowerDD.h"

namespace orbilan::testing_support {

// A fresh folder per test, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = ::testing::TempDir() + "orbilan-session-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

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
