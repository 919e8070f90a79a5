#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/async/Start.h"
#include "host/scene/Element.h"
#include "host/scene/RecyclingListView.h"
#include "service/models/Media.h"
#include "service/models/User.h"
#include "ui/profile/ImagePostController.h"
#include "ui/support/AppHarness.h"

namespace orbilan::test {

inline Media Post(int index, int64_t likes, int64_t comments = 0) {
    Media post;
    post.Id = "post" + std::to_string(index);
    post.LikesCount = EdgeFollowClass{likes};
    post.CommentsCount = EdgeFollowClass{comments};
    post.DisplayUrl = "";
    return post;
}

inline std::vector<Media> Posts(int count, int64_t likes = 10) {
    std::vector<Media> posts;
    for (int i = 0; i < count; ++i) posts.push_back(Post(i, likes));
    return posts;
}

inline User Profile(int64_t followers, int64_t followings, std::string username = "me.orbilan") {
    User user;
    user.Id = 5000;
    user.Username = std::move(username);
    user.FullName = "Me Myself";
    user.FollowedBy = EdgeFollowClass{followers};
    user.Follow = EdgeFollowClass{followings};
    return user;
}

// The app's screens with a session whose fields a test sets, or which signs in to the simulator.
class ProfileHarness : public AppHarness {
public:
    explicit ProfileHarness(const std::string& serviceOrigin = {}, std::shared_ptr<host::IGallery> gallery = {})
        : AppHarness(Options(serviceOrigin, std::move(gallery))) {}
    // Signed in to the service at `serviceOrigin` on a phone of the given size in the given language.
    ProfileHarness(const std::string& serviceOrigin, int screenWidth, int screenHeight, const std::string& language)
        : AppHarness(Options(serviceOrigin, {}, screenWidth, screenHeight, language)) {}
    // A phone of the given size in the given language, with no service.
    ProfileHarness(int screenWidth, int screenHeight, const std::string& language)
        : AppHarness(Options({}, {}, screenWidth, screenHeight, language)) {}

    host::Element& Top() { return Require("NextBody/" + TopName()); }
    template <class T>
    T& TopController() {
        auto* controller = Top().GetComponent<T>();
        if (!controller) throw std::runtime_error("the top screen has no such controller");
        return *controller;
    }
    // Post ids in the grid's data, in order.
    static std::vector<std::string> Ids(const std::vector<Media>& posts) {
        std::vector<std::string> ids;
        for (const auto& post : posts) ids.push_back(post.Id.value_or(""));
        return ids;
    }
    void ScrollToBottom(host::RecyclingListView& list) {
        list.SetVerticalNormalizedPosition(0.0f);
        Frames(2);
    }

private:
    static HarnessOptions Options(const std::string& serviceOrigin, std::shared_ptr<host::IGallery> gallery,
                                  int screenWidth = 600, int screenHeight = 1200, const std::string& language = "en") {
        HarnessOptions options;
        options.screenWidth = screenWidth;
        options.screenHeight = screenHeight;
        options.language = language;
        options.withSession = true;
        options.serviceOrigin = serviceOrigin;
        options.start = false;
        options.poolThreads = 2;
        options.gallery = std::move(gallery);
        return options;
    }
};

}  // namespace orbilan::test
