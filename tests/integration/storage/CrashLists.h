#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "session/records/FollowerDD.h"

namespace orbilan::crashtest {

constexpr int64_t ACCOUNT = 4242;

// A history whose every entry names its generation, so a file read back tells which save wrote it and whether
// it is whole.
inline FollowerDDList Generation(int generation, int count) {
    FollowerDDList list;
    list.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto account = std::make_shared<Follower>();
        account->Id = int64_t{generation} * 10'000'000 + i + 1;
        account->Username = "generation" + std::to_string(generation) + ".account" + std::to_string(i);
        account->FullName = "Account " + std::to_string(i) + " of generation " + std::to_string(generation);
        account->ProfilePicUrl = "https://pictures.example/p/" + std::to_string(i) + "_150.jpg";
        list.push_back(FollowerDD{std::move(account), std::chrono::system_clock::time_point{} +
                                                          std::chrono::seconds(1'700'000'000 + generation)});
    }
    return list;
}

}  // namespace orbilan::crashtest
