#include "main/ProfileDemo.h"

#include <cstdio>
#include <memory>

#include "host/platform/Log.h"
#include "host/scene/Element.h"
#include "host/scene/RecyclingListView.h"
#include "host/scene/Text.h"
#include "main/OrbilanApp.h"
#include "session/InstagramController.h"
#include "ui/profile/OtherUserController.h"
#include "ui/profile/PostController.h"
#include "ui/profile/PostsLikedMostLeastController.h"
#include "ui/profile/UserController.h"
#include "ui/shell/CanvasController.h"

namespace orbilan {
namespace {

// Accounts of the demo scenario: one the user does not follow and may not see, one with 50 posts.
constexpr const char* PRIVATE_ACCOUNT = "nora.lindqvist";
constexpr const char* FIFTY_POSTS_ACCOUNT = "milo.ferreira";

class ProfileDemo {
public:
    ProfileDemo(OrbilanApp& app, const DemoTools& tools) : app_(app), tools_(tools) {}

    bool Run() {
        bool ok = MyProfile();
        ok = PublicFollowerWithPosts() && ok;
        ok = OtherProfile(PRIVATE_ACCOUNT, "OtherUserUI-private", false) && ok;
        ok = OtherProfile(FIFTY_POSTS_ACCOUNT, "", true) && ok;
        ok = LikedPosts() && ok;
        return ok;
    }

private:
    CanvasController& Canvas() { return app_.Canvas(); }
    host::Element* Top() { return Canvas().GetCurrentNextBodyUI(); }
    template <class T>
    T* TopController() {
        host::Element* top = Top();
        return top ? top->GetComponent<T>() : nullptr;
    }
    std::string PopUpName() {
        host::Element* popUp = Canvas().GetCurrentPopUp();
        return popUp ? popUp->Name() : std::string();
    }
    std::string TextOf(host::Element& screen, const std::string& path) {
        host::Element* e = screen.Find(path);
        auto* text = e ? e->GetComponent<host::Text>() : nullptr;
        return text ? text->GetText() : std::string();
    }
    // Shots wait for the pictures in view, which the loader fetches a few at a time.
    void PicturesLoaded() {
        tools_.wait("the pictures", [&] {
            const auto stats = app_.Session().Pictures().GetStats();
            return stats.inFlight == 0 && stats.queued == 0;
        });
    }
    void Shot(const std::string& name) {
        PicturesLoaded();
        tools_.shot(name);
    }

    bool Back() {
        app_.Back();
        return tools_.wait("the screen to close", [&] { return Canvas().NextBodiesCount() == 0; });
    }
    // Drags the list to its bottom, as a finger would, until `done` or the list stops growing.
    template <class Done>
    bool ScrollUntil(host::RecyclingListView& list, const char* what, Done done) {
        for (int attempt = 0; attempt < 20 && !done(); ++attempt) {
            list.SetVerticalNormalizedPosition(0.0f);
            tools_.wait(what, [&] { return done() || !list.IsAtEnd(); });
        }
        return tools_.wait(what, done);
    }

    bool MyProfile() {
        host::Element* body = Canvas().GetCurrentBodyUI();
        host::Element* header = body ? body->Find("Content/Profile") : nullptr;
        if (!header || !app_.Tap(*header)) {
            std::fprintf(stderr, "demo: no profile header on the dashboard\n");
            return false;
        }
        if (!tools_.wait("UserUI", [&] { return TopController<UserController>() != nullptr; })) return false;
        auto& screen = *TopController<UserController>();
        if (!tools_.wait("the post download", [&] { return app_.Session().mediasState == MediasState::END; })) return false;
        if (!tools_.wait("the statistics", [&] { return screen.PostsShown() > 0; })) return false;
        host::Element& e = *Top();
        std::printf("Engagement rate: %s\n", TextOf(e, "Content/Stats/EngagementRate/Number").c_str());
        std::printf("Average likes: %s\n", TextOf(e, "Content/Stats/AverageLikes/Number").c_str());
        std::printf("Follower ratio: %s\n", TextOf(e, "Content/Stats/FollowerRatio/Number").c_str());
        Shot("UserUI");

        const size_t total = app_.Session().medias.size();
        const bool all = ScrollUntil(*screen.scrollRect, "the whole grid", [&] { return screen.PostsShown() >= total; });
        std::printf("demo: UserUI shows %zu of %zu posts\n", screen.PostsShown(), total);
        return all && OnePost(screen) && Back();
    }

    // Opens the first post of the grid, saves its picture and closes the pop-up.
    bool OnePost(UserController& screen) {
        screen.scrollRect->SetVerticalNormalizedPosition(1.0f);
        tools_.wait("the grid's top", [&] { return screen.scrollRect->LiveRow(0) != nullptr; });
        host::Element* row = screen.scrollRect->LiveRow(0);
        host::Element* cell = row ? row->Find("Post0") : nullptr;
        if (!cell || !app_.Tap(*cell)) return false;
        if (!tools_.wait("PostUI", [&] { return PopUpName() == "PostUI"; })) return false;
        auto* post = Canvas().GetCurrentPopUp()->GetComponent<PostController>();
        if (!post || !tools_.wait("the post's picture", [&] { return post->HasPicture(); })) return false;
        Shot("PostUI");
        // The save reports to the log only, as the pop-up shows nothing.
        auto capture = std::make_shared<host::CaptureSink>();
        app_.GetLog().AddSink(capture);
        post->ClickDownload();
        const bool saved = tools_.wait("the picture in the gallery", [&] {
            return capture->Contains("Picture saved to") || capture->Contains("Cannot save the picture");
        });
        for (const auto& line : capture->Lines()) {
            if (line.find("Picture saved to") != std::string::npos) std::printf("demo: %s\n", line.c_str());
        }
        app_.GetLog().RemoveSink(capture.get());
        app_.Back();
        tools_.wait("PostUI to close", [&] { return PopUpName().empty(); });
        return saved;
    }

    // The first public follower whose profile shows posts (some have none).
    bool PublicFollowerWithPosts() {
        int tried = 0;
        for (const auto& account : app_.Session().followers) {
            if (!account || account->IsPrivate || !account->Username) continue;
            if (++tried > 5) break;
            if (OtherProfile(*account->Username, "OtherUserUI", false, true)) return true;
        }
        return false;
    }

    // With `needsPosts`, an account without posts is left without a shot and the call says false.
    bool OtherProfile(const std::string& username, const std::string& shot, bool scrollToEnd, bool needsPosts = false) {
        if (username.empty()) return false;
        OtherUserController* screen = OtherUserController::Open(Canvas(), username);
        if (!screen) return false;
        if (!tools_.wait("the profile", [&] { return screen->GetUser().has_value() && PopUpName().empty(); })) return false;
        const bool visible = !screen->GetUser()->IsPrivate || screen->GetUser()->FollowedByViewer;
        if (visible && !tools_.wait("the first posts", [&] { return screen->Grid().Count() > 0 || screen->AllPostsShown(); })) {
            return false;
        }
        if (needsPosts && screen->Grid().Count() == 0) {
            Back();
            return false;
        }
        if (!shot.empty()) Shot(shot);
        if (scrollToEnd) ScrollUntil(*screen->scrollRect, "the last page", [&] { return screen->AllPostsShown(); });
        std::printf("demo: OtherUserUI of %s shows %zu posts%s\n", username.c_str(), screen->Grid().Count(),
                    visible ? "" : " (private)");
        return Back();
    }

    bool LikedPosts() {
        Canvas().PushNextBodyUI("PostsLikedMostLeastUI");
        auto* screen = TopController<PostsLikedMostLeastController>();
        if (!screen || !tools_.wait("the ranking", [&] { return screen->IsRanked(); })) return false;
        Shot("PostsLikedMostLeastUI");
        screen->ClickTab(1);
        Shot("PostsLikedMostLeastUI-least");
        const auto& most = screen->Shown(0);
        const auto& least = screen->Shown(1);
        if (!most.empty() && !least.empty()) {
            std::printf("demo: most liked %lld likes, least liked %lld likes\n",
                        static_cast<long long>(most.front().LikesCount ? most.front().LikesCount->Count : 0),
                        static_cast<long long>(least.front().LikesCount ? least.front().LikesCount->Count : 0));
        }
        return Back();
    }

    OrbilanApp& app_;
    const DemoTools& tools_;
};

}  // namespace

bool RunProfileDemo(OrbilanApp& app, const DemoTools& tools) { return ProfileDemo(app, tools).Run(); }

}  // namespace orbilan
