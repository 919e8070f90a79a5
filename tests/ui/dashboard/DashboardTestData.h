/*
 * Builds the account and story lists that tests put into the session's fields. Accounts is the
 * base: the stored accounts and the viewers of stored stories are made from it, so their ids are
 * consecutive from a given first id.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "service/Instagram.h"
#include "service/models/Follower.h"
#include "session/records/FollowerDD.h"
#include "session/records/StoryItemDD.h"

namespace orbilan::test {

inline FollowerList Accounts(int count, std::int64_t firstId = 1000) {
    FollowerList list;
    list.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto account = std::make_shared<Follower>();
        account->Id = firstId + i;
        list.push_back(std::move(account));
    }
    return list;
}

inline FollowerDDList StoredAccounts(int count, std::int64_t firstId = 5000) {
    FollowerDDList list;
    // The list is a temporary of this loop, so its pointers can be moved out.
    for (auto& account : Accounts(count, firstId)) list.push_back({std::move(account), std::chrono::system_clock::now()});
    return list;
}

// Stored stories with the given numbers of viewers.
inline StoryItemDDList StoredStories(const std::vector<int>& viewers) {
    StoryItemDDList stories;
    for (int n : viewers) {
        auto story = std::make_shared<StoryItemDD>();
        // Each story's ids start at 9000, so viewers overlap: {4, 3} gives seven entries but four
        // distinct ids.
        story->StoryViewers = Accounts(n, 9000);
        stories.push_back(std::move(story));
    }
    return stories;
}

inline StoryList CurrentStories(int count) {
    StoryList stories(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) stories[static_cast<std::size_t>(i)].Id = "story-" + std::to_string(i);
    return stories;
}

}  // namespace orbilan::test
