#include "ui/profile/OtherUserController.h"

#include <exception>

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

constexpr const char* LOADING_POPUP = "LoadingScreenUI";
constexpr const char* UNKNOWN_NUMBER = "?";

}  // namespace

void OtherUserController::Register(host::ControllerRegistry& registry) {
    RegisterNextBody<OtherUserController>(registry, "OtherUserController")
        .Field("userNameText", &OtherUserController::userNameText)
        .Field("profileImage", &OtherUserController::profileImage)
        .Field("nameText", &OtherUserController::nameText)
        .Field("descriptionText", &OtherUserController::descriptionText)
        .Field("numberFollowersText", &OtherUserController::numberFollowersText)
        .Field("numberFollowingText", &OtherUserController::numberFollowingText)
        .Field("engagementRateNumberText", &OtherUserController::engagementRateNumberText)
        .Field("averageLikesNumberText", &OtherUserController::averageLikesNumberText)
        .Field("followerRatioNumberText", &OtherUserController::followerRatioNumberText)
        .Field("followingInfoImage", &OtherUserController::followingInfoImage)
        .Field("followingInfoText", &OtherUserController::followingInfoText)
        .Field("scrollRect", &OtherUserController::scrollRect)
        .Field("gridTransform", &OtherUserController::gridTransform)
        .Field("userPrivate", &OtherUserController::userPrivate)
        .Field("loading", &OtherUserController::loading)
        .Field("userUnavailable", &OtherUserController::userUnavailable)
        .Method("ClickOpenPopUp", &OtherUserController::ClickOpenPopUp);
}

OtherUserController* OtherUserController::Open(CanvasController& canvas, const std::string& username) {
    canvas.PushNextBodyUI("OtherUserUI");
    host::Element* top = canvas.GetCurrentNextBodyUI();
    auto* screen = top ? top->GetComponent<OtherUserController>() : nullptr;
    if (screen) screen->SetData(username);
    return screen;
}

void OtherUserController::Awake() {
    OtherUserPager::Hooks hooks;
    hooks.fetchPage = [this](std::string endCursor, std::function<bool()> pagerGone) {
        return IScreenServices::Of(*this).Session().GetMediasPageByUserId(user ? user->Id : 0, DELTA_POST,
                                                                          std::move(endCursor), std::move(pagerGone));
    };
    hooks.firstMediasLoaded = [this](const Page<Media>& first) { FirstMediasLoaded(first); };
    hooks.showPosts = [this](const std::vector<Media>& posts) { grid_.Append(posts); };
    pager_ = std::make_unique<OtherUserPager>(std::move(hooks), IScreenServices::Of(*this).Log());
}

void OtherUserController::Start() {
    for (host::Text* text : {userNameText, nameText, descriptionText, numberFollowersText, numberFollowingText,
                             engagementRateNumberText, averageLikesNumberText, followerRatioNumberText,
                             followingInfoText}) {
        if (text) text->SetText("");
    }
    if (followingInfoImage) followingInfoImage->SetActive(false);
    if (userPrivate) userPrivate->SetActive(false);
    if (userUnavailable) userUnavailable->SetActive(false);
    if (loading) loading->SetActive(true);
    if (scrollRect) grid_.Attach(*scrollRect);
    started_ = true;
    // A row hands the name over right after the push, before this screen's first frame.
    if (pendingUsername_) StartRoutine(LoadUserData(*std::exchange(pendingUsername_, std::nullopt)));
}

void OtherUserController::SetData(const std::string& username) {
    if (!started_) {
        pendingUsername_ = username;
        return;
    }
    StartRoutine(LoadUserData(username));
}

void OtherUserController::Update(double) {
    if (pager_ && pager_->IsMoreAvailable() && GridAtBottom()) pager_->StartShowNextPosts();
}

void OtherUserController::OnDestroy() {
    // The pager's steps and the requests they await stop touching this screen from now on.
    if (pager_) pager_->StopAllRoutines();
    NextBodyBehaviour::OnDestroy();
}

void OtherUserController::ClickOpenPopUp(const std::string& name) { CanvasController::Of(*this).OpenPopUp(name); }

host::Routine OtherUserController::LoadUserData(std::string username) {
    CanvasController::Of(*this).OpenPopUp(LOADING_POPUP);
    std::optional<User> fetched;
    try {
        fetched = co_await IScreenServices::Of(*this).Session().GetAccount(username);
    } catch (const std::exception& e) {
        IScreenServices::Of(*this).Log().Warning("OtherUserUI: cannot fetch " + username + ": " + e.what());
    }
    if (!fetched) {
        ShowUnavailable();
        co_return;
    }
    user = std::move(fetched);
    ShowUserData();
    CloseLoadingPopUp();
    if (!user->IsPrivate || user->FollowedByViewer) pager_->StartLoadFirstMedias();
}

void OtherUserController::ShowUserData() {
    IScreenServices& services = IScreenServices::Of(*this);
    headerPicture_ = ShowProfileHeader(*this, {userNameText, profileImage, nameText, descriptionText, numberFollowersText,
                              numberFollowingText},
                      *user);

    bool followsUser = false;
    for (const auto& follower : services.Session().followers) {
        if (follower && follower->Id == user->Id) {
            followsUser = true;
            break;
        }
    }
    std::optional<std::string> relation;
    if (followsUser) {
        relation = user->FollowedByViewer ? "OTHERUSER_UI.FOLLOWING_EACH_OTHER" : "OTHERUSER_UI.FOLLOWER";
    } else if (user->FollowedByViewer) {
        relation = "OTHERUSER_UI.FOLLOWING";
    }
    if (relation) {
        if (followingInfoImage) followingInfoImage->SetActive(true);
        if (followingInfoText) followingInfoText->SetText(services.Localization().GetLocalizedValue(*relation));
    }

    const std::string language = services.Localization().GetCurrentLanguageLocalizationSufix();
    const std::string ratio =
        FormatNumber(ProfileStatistics::FollowerRatio(FollowerCount(*user), FollowingCount(*user)), 2, language);
    if (!user->IsPrivate || user->FollowedByViewer) {
        if (userPrivate) {
            userPrivate->Destroy();
            userPrivate = nullptr;
        }
    } else {
        if (loading) {
            loading->Destroy();
            loading = nullptr;
        }
        if (userPrivate) userPrivate->SetActive(true);
        if (engagementRateNumberText) engagementRateNumberText->SetText(UNKNOWN_NUMBER);
        if (averageLikesNumberText) averageLikesNumberText->SetText(UNKNOWN_NUMBER);
    }
    if (followerRatioNumberText) followerRatioNumberText->SetText(ratio);
}

void OtherUserController::ShowUnavailable() {
    // There is no profile to show: the loading ends and the screen says so, instead of waiting for back.
    CloseLoadingPopUp();
    if (loading) {
        loading->Destroy();
        loading = nullptr;
    }
    if (userUnavailable) userUnavailable->SetActive(true);
}

void OtherUserController::FirstMediasLoaded(const Page<Media>& first) {
    CloseLoadingPopUp();
    if (loading) {
        loading->Destroy();
        loading = nullptr;
    }
    ShowStatistics(first);
}

void OtherUserController::ShowStatistics(const Page<Media>& first) {
    const auto average = ProfileStatistics::AverageLikes(first.list, first.list.size());
    if (!average) return;  // no posts: the texts stay empty
    const std::string language = IScreenServices::Of(*this).Localization().GetCurrentLanguageLocalizationSufix();
    if (engagementRateNumberText) {
        engagementRateNumberText->SetText(
            FormatPercent(ProfileStatistics::EngagementRate(average, FollowerCount(*user)), language));
    }
    if (averageLikesNumberText) averageLikesNumberText->SetText(FormatNumber(average, 0, language));
}

void OtherUserController::CloseLoadingPopUp() {
    CanvasController& canvas = CanvasController::Of(*this);
    host::Element* popUp = canvas.GetCurrentPopUp();
    if (popUp && popUp->Name() == LOADING_POPUP) canvas.ClosePopUp();
}

bool OtherUserController::GridAtBottom() const {
    return !scrollRect || scrollRect->IsAtEnd() || scrollRect->VerticalNormalizedPosition() <= 0.0f;
}

}  // namespace orbilan
