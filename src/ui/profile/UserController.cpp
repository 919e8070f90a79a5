#include "ui/profile/UserController.h"

#include <algorithm>
#include <cstdio>

#include "host/async/Awaiters.h"
#include "host/platform/Log.h"
#include "host/scene/Element.h"
#include "host/scene/Image.h"
#include "host/scene/RecyclingListView.h"
#include "host/scene/Text.h"
#include "session/InstagramController.h"
#include "ui/localization/LocalizationManager.h"
#include "ui/profile/PostViews.h"
#include "ui/profile/ProfileStatistics.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/ScreenServices.h"

namespace orbilan {
namespace {

std::string PositionText(float y) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(y));
    return buffer;
}

}  // namespace

void UserController::Register(host::ControllerRegistry& registry) {
    RegisterNextBody<UserController>(registry, "UserController")
        .Field("UserNameText", &UserController::UserNameText)
        .Field("profileImage", &UserController::profileImage)
        .Field("nameText", &UserController::nameText)
        .Field("descriptionText", &UserController::descriptionText)
        .Field("numberFollowersText", &UserController::numberFollowersText)
        .Field("numberFollowingText", &UserController::numberFollowingText)
        .Field("engagementRateNumberText", &UserController::engagementRateNumberText)
        .Field("averageLikesNumberText", &UserController::averageLikesNumberText)
        .Field("followerRatioNumberText", &UserController::followerRatioNumberText)
        .Field("scrollRect", &UserController::scrollRect)
        .Field("gridTransform", &UserController::gridTransform)
        .Method("ClickOpenPopUp", &UserController::ClickOpenPopUp)
        .Method("ClickGrowth", &UserController::ClickGrowth);
}

void UserController::Start() {
    if (scrollRect) grid_.Attach(*scrollRect);
    const auto& me = IScreenServices::Of(*this).Session().myUser;
    if (!me) return;
    headerPicture_ = ShowProfileHeader(*this, {UserNameText, profileImage, nameText, descriptionText, numberFollowersText,
                              numberFollowingText},
                      *me);
    StartRoutine(Statistics());
}

void UserController::ClickOpenPopUp(const std::string& name) { CanvasController::Of(*this).OpenPopUp(name); }

void UserController::ClickGrowth() { CanvasController::Of(*this).PushNextBodyUI("GrowthUI"); }

bool UserController::GridAtBottom() const {
    return !scrollRect || scrollRect->IsAtEnd() || scrollRect->VerticalNormalizedPosition() <= 0.0f;
}

host::Routine UserController::Statistics() {
    IScreenServices& services = IScreenServices::Of(*this);
    InstagramController& session = services.Session();
    host::Log& log = services.Log();
    const std::string language = services.Localization().GetCurrentLanguageLocalizationSufix();
    const int64_t followers = FollowerCount(*session.myUser);
    const int64_t followings = FollowingCount(*session.myUser);

    if (followerRatioNumberText) {
        followerRatioNumberText->SetText(FormatNumber(ProfileStatistics::FollowerRatio(followers, followings), 2, language));
    }
    while (session.medias.size() < static_cast<size_t>(DELTA_POST) && session.mediasState != MediasState::END) {
        host::WaitForSeconds second(1.0);
        co_await second;
    }
    // The statistics and the grid go on with the posts there are, and say that the last download failed.
    if (session.mediasState == MediasState::END && session.mediasFailed) session.ShowCannotDownloadPictures();
    // No posts keep the template's texts: there is nothing to average.
    if (const auto average = ProfileStatistics::AverageLikes(session.medias, DELTA_POST)) {
        if (engagementRateNumberText) {
            engagementRateNumberText->SetText(
                FormatPercent(ProfileStatistics::EngagementRate(average, followers), language));
        }
        if (averageLikesNumberText) averageLikesNumberText->SetText(FormatNumber(average, 0, language));
    }

    bool firstStep = true;
    bool reachLogged = false;
    while (true) {
        if (GridAtBottom()) {
            // Once per reach of the bottom, not on every frame spent waiting there for the download.
            if (!reachLogged) {
                log.Info("scrollRect.normalizedPosition.y = " +
                         PositionText(scrollRect ? scrollRect->VerticalNormalizedPosition() : 0.0f));
                reachLogged = true;
            }
            const size_t total = session.medias.size();
            // A refresh may have put a shorter list in place: nothing is left then, never a negative count.
            size_t k = total > mediaId ? total - mediaId : 0;
            if (k > static_cast<size_t>(DELTA_POST - 1)) {
                k = DELTA_POST;
            } else if (session.mediasState != MediasState::END) {
                // The download's pages arrive as posts, which wake the loop.
                host::PollNextFrame frame;
                co_await frame;
                continue;
            }
            log.Info("count = " + std::to_string(k) + "; media.count = " + std::to_string(total));
            std::vector<Media> batch;
            batch.reserve(k);
            for (size_t i = mediaId; i < mediaId + k; ++i) {
                const Media& post = session.medias[i];
                if (post.Id && !shownIds_.insert(*post.Id).second) continue;
                batch.push_back(post);
            }
            grid_.Append(batch);
            mediaId += k;
            reachLogged = false;
        }
        if (!firstStep && session.mediasState == MediasState::END && mediaId >= session.medias.size()) co_return;
        firstStep = false;
        // Waits for a scroll to the bottom, which wakes the loop: a still grid costs no frames.
        host::PollNextFrame frame;
        co_await frame;
    }
}

}  // namespace orbilan
