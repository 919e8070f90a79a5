#pragma once

#include <cstdint>
#include <string_view>

namespace orbilan {

// Names of the per-account list files. The file name uses the name text, never the number, so renaming a
// value renames every user's file: don't.
enum class FileName : int32_t {
    followers = 0,
    new_followers = 1,
    lost_followers = 2,
    followings = 3,
    block_users = 4,
    stories = 5,
    profile_viewers = 6,
    secret_admirers = 7,
    hidden_viewers = 8,
    viewers_not_following = 9,
    ordered_story_viewers = 10,
    my_stories = 11,
};

constexpr std::string_view FileNameText(FileName name) {
    switch (name) {
        case FileName::followers: return "followers";
        case FileName::new_followers: return "new_followers";
        case FileName::lost_followers: return "lost_followers";
        case FileName::followings: return "followings";
        case FileName::block_users: return "block_users";
        case FileName::stories: return "stories";
        case FileName::profile_viewers: return "profile_viewers";
        case FileName::secret_admirers: return "secret_admirers";
        case FileName::hidden_viewers: return "hidden_viewers";
        case FileName::viewers_not_following: return "viewers_not_following";
        case FileName::ordered_story_viewers: return "ordered_story_viewers";
        case FileName::my_stories: return "my_stories";
    }
    return {};
}

}  // namespace orbilan
