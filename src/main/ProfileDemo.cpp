/*
 * Drives a running app through its profile screens in a fixed order and prints what each one
 * shows. It acts through taps, controller calls and direct scrolling, and learns the result by
 * waiting for a condition on the screen, the session or the log. The steps read the session's
 * follower, following and post lists, so the analysis has to fill those first. Each step opens its
 * screen on top of the dashboard and goes back when done, which is where the next step starts.
 * Something missing is printed and counts as success, while a wait that runs out makes the step
 * fail.
 */
#include "main/ProfileDemo.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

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

// Keeps references to the app and the tools, so both must outlive it. The steps share one piece of
// state, shownAccount_.
class ProfileDemo {
public:
    ProfileDemo(OrbilanApp& app, const DemoTools& tools) : app_(app), tools_(tools) {}

    // False only when a wait ran out: what the app answered (no posts, an account it cannot fetch) is told and
    // the demo goes on.
    bool Run() {
        bool ok = MyProfile();
        // The step stands left of `&& ok` so that it runs even after an earlier one failed. With
        // `ok && ...` the first failure would skip the rest of the demo.
        ok = PublicFollowerWithPosts() && ok;
        ok = PrivateAccount() && ok;
        // Has to come after PublicFollowerWithPosts(), which sets the account this step leaves
        // out.
        ok = FollowedAccountToItsLastPost() && ok;
        ok = LikedPosts() && ok;
        return ok;
    }

private:
    // Shown also covers a profile whose posts are hidden or missing; NoPosts is returned only to a
    // caller that asked for posts. Unavailable means the screen did not open or the account could
    // not be fetched. Stalled means a wait or the way back failed, and it is the one outcome that
    // fails a step.
    enum class Outcome { Shown, NoPosts, Unavailable, Stalled };

    CanvasController& Canvas() { return app_.Canvas(); }
    InstagramController& Session() { return app_.Session(); }
    host::Element* Top() { return Canvas().GetCurrentNextBodyUI(); }
    // Null when no screen is stacked or when the top one has another controller, so it doubles as
    // the test that a screen has opened.
    template <class T>
    T* TopController() {
        host::Element* top = Top();
        return top ? top->GetComponent<T>() : nullptr;
    }
    // An empty name stands for no open pop-up, and the waits below rely on that.
    std::string PopUpName() {
        host::Element* popUp = Canvas().GetCurrentPopUp();
        return popUp ? popUp->Name() : std::string();
    }
    std::string TextOf(host::Element& screen, const std::string& path) {
        host::Element* e = screen.Find(path);
        auto* text = e ? e->GetComponent<host::Text>() : nullptr;
        return text ? text->GetText() : std::string();
    }
    // A picture the loader gave up on leaves both counts at zero too, so idle does not mean that
    // every picture arrived.
    bool PicturesIdle() {
        const auto stats = Session().Pictures().GetStats();
        return stats.inFlight == 0 && stats.queued == 0;
    }
    // Shots wait for the pictures in view, which the loader fetches a few at a time (or gives up on).
    void Shot(const std::string& name) {
        // The result is not used: if the pictures take too long, the shot is taken with what is
        // there.
        tools_.wait("the pictures", [&] { return PicturesIdle(); });
        tools_.shot(name);
    }
    // Engine time for a screen's once-a-second poll to see what changed.
    bool Pass(double seconds) {
        const double until = app_.GetEngine().Time() + seconds;
        return tools_.wait("the screen", [&] { return app_.GetEngine().Time() >= until; });
    }
    // The error pop-up a screen opened, shot and closed; true when there was one.
    bool CloseError(const std::string& shot) {
        // Other pop-ups are left open. The shot goes straight to the tool, without waiting for
        // pictures as Shot() does.
        if (PopUpName() != "ErrorUI") return false;
        tools_.shot(shot);
        Canvas().ClosePopUp();
        return true;
    }

    bool Back() { return tools_.back(); }
    // Drags the list to its bottom, as a finger would, until `done` or the list stops growing.
    template <class Done>
    bool ScrollUntil(host::RecyclingListView& list, const char* what, Done done) {
        // Each round jumps to the bottom (position 0) and waits for new rows, which push the end
        // out of view so that IsAtEnd() turns false. An error pop-up ends the scrolling with true
        // and stays open for the caller to deal with. After 20 rounds one last wait decides.
        for (int attempt = 0; attempt < 20 && !done(); ++attempt) {
            list.SetVerticalNormalizedPosition(0.0f);
            if (!tools_.wait(what, [&] { return done() || !list.IsAtEnd() || PopUpName() == "ErrorUI"; })) return false;
            if (PopUpName() == "ErrorUI") return true;
        }
        return tools_.wait(what, done);
    }

    bool MyProfile() {
        host::Element* body = Canvas().GetCurrentBodyUI();
        host::Element* header = body ? body->Find("Content/Profile") : nullptr;
        // Without a header there is nothing to wait for, so the step is skipped as a success.
        if (!header || !app_.Tap(*header)) {
            std::printf("demo: no profile header on the dashboard; your profile is skipped\n");
            return true;
        }
        if (!tools_.wait("your profile", [&] { return TopController<UserController>() != nullptr; })) return false;
        auto& screen = *TopController<UserController>();
        // The download ends in its list, or gives up after its retries.
        if (!tools_.wait("the post download", [&] { return Session().mediasState == MediasState::END; })) return false;
        // One and a half seconds is longer than the one-second poll, so the screen polls at least
        // once after the download has ended and can raise its error pop-up before the next line
        // looks for it.
        if (!Pass(1.5)) return false;
        if (CloseError("ErrorUI-posts")) std::printf("demo: your posts could not be downloaded\n");
        // Read after the download has ended, so the number is a steady target for the grid below.
        const size_t total = Session().medias.size();
        // Without the `total == 0` part an account with no posts would wait here until the time
        // ran out.
        if (!tools_.wait("the statistics", [&] { return screen.PostsShown() > 0 || total == 0; })) return false;
        if (total == 0) {
            std::printf("demo: your profile has no posts, so no engagement rate or average likes\n");
            Shot("UserUI");
            return Back();
        }
        host::Element& e = *Top();
        std::printf("Engagement rate: %s\n", TextOf(e, "Content/Stats/EngagementRate/Number").c_str());
        std::printf("Average likes: %s\n", TextOf(e, "Content/Stats/AverageLikes/Number").c_str());
        std::printf("Follower ratio: %s\n", TextOf(e, "Content/Stats/FollowerRatio/Number").c_str());
        Shot("UserUI");

        // The grid pages its posts in, so it is scrolled until it shows as many as the session
        // holds.
        if (!ScrollUntil(*screen.scrollRect, "the whole grid", [&] { return screen.PostsShown() >= total; })) return false;
        std::printf("demo: your profile shows %zu of %zu posts\n", screen.PostsShown(), total);
        return OnePost(screen) && Back();
    }

    // Opens the first post of the grid, saves its picture and closes the pop-up.
    bool OnePost(UserController& screen) {
        // The list has just been scrolled to its end and keeps live rows only near the view, so
        // row 0 has to be brought back (position 1 is the top) before its cell can be tapped.
        screen.scrollRect->SetVerticalNormalizedPosition(1.0f);
        if (!tools_.wait("the grid's top", [&] { return screen.scrollRect->LiveRow(0) != nullptr; })) return false;
        host::Element* row = screen.scrollRect->LiveRow(0);
        host::Element* cell = row ? row->Find("Post0") : nullptr;
        if (!cell || !app_.Tap(*cell)) return true;
        if (!tools_.wait("the post", [&] { return PopUpName() == "PostUI"; })) return false;
        auto* post = Canvas().GetCurrentPopUp()->GetComponent<PostController>();
        if (!post) return true;
        // The picture arrives, or the loader gives up on it.
        if (!tools_.wait("the post's picture", [&] { return post->HasPicture() || PicturesIdle(); })) return false;
        Shot("PostUI");
        bool ok = true;
        if (!post->HasPicture()) {
            std::printf("demo: the post's picture could not be loaded, so there is nothing to save\n");
        } else {
            // The save reports to the log only, as the pop-up shows nothing.
            auto capture = std::make_shared<host::CaptureSink>();
            // Added before the click, so the line reporting the save cannot be missed.
            app_.GetLog().AddSink(capture);
            post->ClickDownload();
            // Either log line ends the wait, since a failed save is an answer too. The result is
            // kept in `ok` instead of returned, so that the sink is removed and the pop-up closed
            // after a stall as well.
            ok = tools_.wait("the picture in the gallery", [&] {
                return capture->Contains("Picture saved to") || capture->Contains("Cannot save the picture");
            });
            for (const auto& line : capture->Lines()) {
                if (line.find("Picture saved to") != std::string::npos || line.find("Cannot save the picture") != std::string::npos)
                    std::printf("demo: %s\n", line.c_str());
            }
            app_.GetLog().RemoveSink(capture.get());
        }
        // This is the app's own back action, which closes the pop-up; the Back() of this class
        // would leave the profile too.
        app_.Back();
        return tools_.wait("the post to close", [&] { return PopUpName().empty(); }) && ok;
    }

    // Accounts of the lists the run fetched.
    std::vector<FollowerPtr> Accounts() {
        std::vector<FollowerPtr> all;
        // Followers come first, and an account in both lists appears twice. Null and nameless
        // entries are dropped, so callers may dereference the account and its Username unchecked.
        for (const FollowerList* list : {&Session().followers, &Session().followings}) {
            for (const FollowerPtr& account : *list) {
                if (account && account->Username && !account->Username->empty()) all.push_back(account);
            }
        }
        return all;
    }
    bool Followed(const Follower& account) {
        // Either sign is enough: the account's own flag or its Id among the followings.
        return account.FollowedByViewer || std::any_of(Session().followings.begin(), Session().followings.end(),
                                                       [&](const FollowerPtr& f) { return f && f->Id == account.Id; });
    }

    // The first public follower whose profile shows posts (some have none).
    bool PublicFollowerWithPosts() {
        int tried = 0;
        for (const auto& account : Session().followers) {
            if (!account || account->IsPrivate || !account->Username || account->Username->empty()) continue;
            // Counts only usable candidates. With eight public followers and no posts among them,
            // five profiles are opened, then the sixth raises the count to 6 and ends the loop.
            if (++tried > 5) break;
            const Outcome outcome = OtherProfile(*account->Username, "OtherUserUI", false, true);
            if (outcome == Outcome::Stalled) return false;
            if (outcome == Outcome::Shown) {
                shownAccount_ = account->Id;
                return true;
            }
        }
        std::printf("demo: %s, so a follower's profile is skipped\n",
                    tried == 0 ? "no public follower" : "no public follower of the first few has posts");
        return true;
    }

    // An account the user does not follow and may not see: its profile without posts.
    bool PrivateAccount() {
        for (const FollowerPtr& account : Accounts()) {
            if (!account->IsPrivate || Followed(*account)) continue;
            // The first match decides; if it cannot be fetched, no other account is tried.
            return OtherProfile(*account->Username, "OtherUserUI-private", false) != Outcome::Stalled;
        }
        std::printf("demo: no private account the user does not follow in the lists, so that profile is skipped\n");
        return true;
    }

    // A followed account's profile, paged to its last post.
    bool FollowedAccountToItsLastPost() {
        for (const FollowerPtr& account : Session().followings) {
            // Skipping the account shown earlier makes this a different profile.
            if (!account || !account->Username || account->Username->empty() || account->Id == shownAccount_) continue;
            return OtherProfile(*account->Username, "OtherUserUI-followed", true) != Outcome::Stalled;
        }
        std::printf("demo: the user follows no other account, so no profile is paged to its end\n");
        return true;
    }

    // With `needsPosts`, an account without posts is left without a shot.
    Outcome OtherProfile(const std::string& username, const std::string& shot, bool scrollToEnd, bool needsPosts = false) {
        OtherUserController* screen = OtherUserController::Open(Canvas(), username);
        if (!screen) return Outcome::Unavailable;
        // The user's data alone is not enough: a pop-up still covering the profile would spoil the
        // shot.
        if (!tools_.wait("the profile", [&] {
                return screen->IsUnavailable() || (screen->GetUser().has_value() && PopUpName().empty());
            })) {
            return Outcome::Stalled;
        }
        if (screen->IsUnavailable()) {
            std::printf("demo: the profile of %s could not be fetched\n", username.c_str());
            // A caller that needs posts goes on to another account, so this one gets no shot.
            if (!needsPosts) Shot(shot);
            return Back() ? Outcome::Unavailable : Outcome::Stalled;
        }
        // Posts of a private account the user does not follow will not come, so waiting for them
        // would only run out. The user is present here, because the wait above ended without the
        // profile being unavailable.
        const bool visible = !screen->GetUser()->IsPrivate || screen->GetUser()->FollowedByViewer;
        if (visible && !tools_.wait("the first posts", [&] {
                return screen->Grid().Count() > 0 || screen->AllPostsShown() || PopUpName() == "ErrorUI";
            })) {
            return Outcome::Stalled;
        }
        const bool failed = CloseError(shot.empty() ? "ErrorUI-profile" : shot + "-error");
        if (needsPosts && screen->Grid().Count() == 0) return Back() ? Outcome::NoPosts : Outcome::Stalled;
        if (!shot.empty()) Shot(shot);
        // After a failed first download the paging is skipped, as more pages cannot be expected.
        if (scrollToEnd && !failed &&
            !ScrollUntil(*screen->scrollRect, "the last page", [&] { return screen->AllPostsShown(); })) {
            return Outcome::Stalled;
        }
        // ScrollUntil() leaves an error pop-up open when a later page fails, and it must be closed
        // before going back.
        if (scrollToEnd) CloseError(shot + "-error");
        std::printf("demo: the profile of %s shows %zu posts%s%s\n", username.c_str(), screen->Grid().Count(),
                    visible ? "" : " (private: only followers see its posts)",
                    failed ? "; its posts could not be downloaded" : "");
        return Back() ? Outcome::Shown : Outcome::Stalled;
    }

    bool LikedPosts() {
        Canvas().PushNextBodyUI("PostsLikedMostLeastUI");
        auto* screen = TopController<PostsLikedMostLeastController>();
        if (!screen) return true;
        // Ranked, or the notice that there is nothing to rank.
        if (!tools_.wait("the ranking", [&] { return screen->IsRanked() || Top()->Find("Content/Body/EmptyList"); })) {
            return false;
        }
        // The result is not needed, because IsRanked() tells below whether there is a ranking.
        CloseError("ErrorUI-posts");
        if (!screen->IsRanked()) {
            std::printf("demo: no posts to rank by likes\n");
            Shot("PostsLikedMostLeastUI");
            return Back();
        }
        Shot("PostsLikedMostLeastUI");
        screen->ClickTab(1);
        Shot("PostsLikedMostLeastUI-least");
        // The index matches the tabs: 0 holds the most liked posts and 1 the least liked. A post
        // without a like count is printed as 0.
        const auto& most = screen->Shown(0);
        const auto& least = screen->Shown(1);
        if (!most.empty() && !least.empty()) {
            std::printf("demo: most liked post %lld likes, least liked %lld likes\n",
                        static_cast<long long>(most.front().LikesCount ? most.front().LikesCount->Count : 0),
                        static_cast<long long>(least.front().LikesCount ? least.front().LikesCount->Count : 0));
        }
        return Back();
    }

    // Id of the public follower already shown; it stays 0 when none was.
    int64_t shownAccount_ = 0;
    OrbilanApp& app_;
    const DemoTools& tools_;
};

}  // namespace

bool RunProfileDemo(OrbilanApp& app, const DemoTools& tools) { return ProfileDemo(app, tools).Run(); }

}  // namespace orbilan
