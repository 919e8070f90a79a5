#pragma once

#include <memory>
#include <string>

#include "service/models/Follower.h"

namespace orbilan::bench {

// Accounts with fields of the lengths the service sends: short names, a long picture address.
inline std::shared_ptr<Follower> BenchAccount(int64_t id) {
    auto account = std::make_shared<Follower>();
    account->Id = 4'000'000'000 + id * 7;
    account->Username = "user_" + std::to_string(id);
    account->FullName = "Name " + std::to_string(id % 100000);
    account->ProfilePicUrl = "https://scontent.cdn.example/v/t51.2885-19/" + std::to_string(id) +
                             "_n.jpg?stp=dst-jpg_s150x150&_nc_ohc=Ab12";
    account->FollowedByViewer = id % 3 != 0;
    account->IsPrivate = id % 5 == 0;
    return account;
}

}  // namespace orbilan::bench
