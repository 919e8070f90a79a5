#include "ui/profile/OtherUserController.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "host/async/Awaiters.h"
#include "host/scene/Element.h"
#include "host/scene/Image.h"
#include "host/scene/LayoutGroup.h"
#include "host/scene/RecyclingListView.h"
#include "host/scene/Text.h"
#include "session/AccountHistory.h"
#include "session/InstagramController.h"
#include "ui/localization/LocalizationManager.h"
#include "ui/localization/LocalizedText.h"
#include "ui/profile/HistorySection.h"
#include "ui/profile/PostViews.h"
#include "ui/profile/ProfileStatistics.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/ScreenServices.h"

namespace orbilan {
namespace {

constexpr const char* LOADING_POPUP = "LoadingScreenUI";
constexpr const char* UNKNOWN_NUMBER = "?";
// Between the history section and what follows it, as between the statistics and the posts' heading.
constexpr float HISTORY_GAP = 16.0f;
// Viewer entries of the story histories read per frame for the history section: about a millisecond.
constexpr size_t HISTORY_VIEWERS_PER_FRAME = 200'000;
// Between a history row's label and its value.
constexpr float HISTORY_COLUMN_GAP = 12.0f;
// Below the last line of the history's events.
constexpr float HISTORY_ROW_PADDING = 8.0f;

// Moves an element down by `distance`: the whole of it when its top and bottom hang from the same anchor, only
// its top edge when it stretches to the bottom of the screen.
void MoveDown(host::Element& element, float distance) {
    host::RectTransform& rect = element.Rect();
    if (rect.anchorMin.y == rect.anchorMax.y) {
        rect.anchoredPosition.y -= distance;
    } else {
        const host::Vector2 top = rect.OffsetMax();
        rect.SetOffsetMax({top.x, top.y - distance});
    }
}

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
        .Field("historySection", &OtherUserController::historySection)
        .Field("historyTitleText", &OtherUserController::historyTitleText)
        .Field("historyEventsText", &OtherUserController::historyEventsText)
        .Field("historyStoriesText", &OtherUserController::historyStoriesText)
        .Field("belowHistory", &OtherUserController::belowHistory)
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
    if (historySection) historySection->SetActive(false);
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
    historyName_ = username;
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
    historyName_ = user->Username.value_or(username);
    StartHistory(user->Id);
    ShowUserData();
    CloseLoadingPopUp();
    if (!user->IsPrivate || user->FollowedByViewer) pager_->StartLoadFirstMedias();
}

void OtherUserController::ShowUserData() {
    IScreenServices& services = IScreenServices::Of(*this);
    headerPicture_ = ShowProfileHeader(*this, {userNameText, profileImage, nameText, descriptionText, numberFollowersText,
                              numberFollowingText},
                      *user);
    CloseEmptyDescription();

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
        DestroyPart(userPrivate);
    } else {
        DestroyPart(loading);
        if (userPrivate) userPrivate->SetActive(true);
        if (engagementRateNumberText) engagementRateNumberText->SetText(UNKNOWN_NUMBER);
        if (averageLikesNumberText) averageLikesNumberText->SetText(UNKNOWN_NUMBER);
    }
    if (followerRatioNumberText) followerRatioNumberText->SetText(ratio);
}

// An empty bio gives its lines back: what sits below it moves up by its height, so no blank band is left.
void OtherUserController::CloseEmptyDescription() {
    if (!descriptionText || descriptionClosed_ || !descriptionText->GetText().empty()) return;
    host::Element& description = descriptionText->GetElement();
    host::Element* header = description.Parent();
    host::Element* content = header ? header->Parent() : nullptr;
    if (!content) return;
    descriptionClosed_ = true;
    const host::Rect gone = description.WorldRect();
    description.SetActive(false);
    for (const auto& child : content->Children()) {
        if (child.get() != header && child->WorldRect().Top() <= gone.Top() + 0.5f) MoveDown(*child, -gone.height);
    }
}

void OtherUserController::StartHistory(int64_t accountId) {
    // From the stored timeline and stories, never the service. Usually all read at once, before the profile is
    // drawn; a very long story history is read over the next frames and the section appears when it is done.
    InstagramController& session = IScreenServices::Of(*this).Session();
    try {
        events_ = session.TimelineEvents(accountId);
    } catch (const std::exception& e) {
        IScreenServices::Of(*this).Log().Warning("OtherUserUI: cannot read the timeline: " + std::string(e.what()));
    }
    auto scan = std::make_unique<AccountHistoryScan>(accountId, StoredHistoriesOf(session));
    if (scan->Step(HISTORY_VIEWERS_PER_FRAME)) {
        ShowHistory(scan->Result());
    } else {
        StartRoutine(FinishHistory(std::move(scan)));
    }
}

host::Routine OtherUserController::FinishHistory(std::unique_ptr<AccountHistoryScan> scan) {
    do {
        co_await host::NextFrame();
    } while (!scan->Step(HISTORY_VIEWERS_PER_FRAME));
    ShowHistory(scan->Result());
}

void OtherUserController::ShowHistory(const AccountHistory& history) {
    if (!historySection || historySection->ActiveSelf() || (history.storiesViewed == 0 && events_.empty())) return;
    LocalizationManager& localization = IScreenServices::Of(*this).Localization();
    ShowHistoryTexts(historyName_,
                     HistoryTexts(events_, history, localization.GetCurrentLanguageLocalizationSufix(),
                                  [&](const std::string& key) { return localization.GetLocalizedValue(key); },
                                  localization.GetLocalizedValue("OTHERUSER_UI.HISTORY_LAST_STORY")));
}

void OtherUserController::DestroyPart(host::Element*& element) {
    if (!element) return;
    std::erase(belowHistory, element);
    element->Destroy();
    element = nullptr;
}

void OtherUserController::ShowHistoryTexts(const std::string& username, const HistorySectionTexts& texts) {
    if (!historySection) return;
    LocalizationManager& localization = IScreenServices::Of(*this).Localization();
    if (historyTitleText) {
        historyTitleText->SetText(localization.GetLocalizedValue("OTHERUSER_UI.HISTORY_TITLE") + username);
    }
    const std::pair<host::Text*, const std::string*> rows[] = {{historyEventsText, &texts.events},
                                                               {historyStoriesText, &texts.stories}};
    // The labels' column is as wide as the longest shown label of this language needs; the values get the rest.
    std::vector<std::pair<host::Element*, host::Text*>> shown;
    float labelWidth = 0.0f;
    for (const auto& [value, text] : rows) {
        if (!value) continue;
        value->SetText(*text);
        host::Element* row = value->GetElement().Parent();
        if (!row) continue;
        row->SetActive(!text->empty());
        if (text->empty()) continue;
        // The events' row is as tall as its lines.
        if (value == historyEventsText) row->Rect().sizeDelta.y = value->PreferredSize().y + HISTORY_ROW_PADDING;
        std::vector<host::Text*> labels;
        row->GetComponentsInChildren(labels);
        for (host::Text* label : labels) {
            if (label == value) continue;
            // A hidden label has not been filled in yet; it is measured with the text it will have.
            if (const auto* localized = label->GetElement().GetComponent<LocalizedText>()) {
                label->SetText(localization.GetLocalizedValue(localized->key));
            }
            labelWidth = std::max(labelWidth, label->PreferredSize().x);
            shown.emplace_back(&label->GetElement(), value);
        }
    }
    for (const auto& [label, value] : shown) {
        label->Rect().sizeDelta.x = labelWidth;
        value->GetElement().Rect().SetOffsetMin({labelWidth + HISTORY_COLUMN_GAP, 0.0f});
    }
    const bool wasShown = historySection->ActiveSelf();
    historySection->SetActive(true);
    if (wasShown) return;  // what follows has made room already
    // The section is as tall as its shown rows; what follows it makes room now, not at the next layout.
    if (auto* column = historySection->GetComponent<host::VerticalLayoutGroup>()) column->ApplyLayout();
    const float height = historySection->Rect().SizeIn(historySection->ParentRect().Size()).y;
    for (host::Element* element : belowHistory) {
        if (element) MoveDown(*element, height + HISTORY_GAP);
    }
}

void OtherUserController::ShowUnavailable() {
    // There is no profile to show: the loading ends and the screen says so, instead of waiting for back.
    unavailable_ = true;
    CloseLoadingPopUp();
    DestroyPart(loading);
    if (userUnavailable) userUnavailable->SetActive(true);
    // What happened before it went is still worth telling.
    if (std::optional<int64_t> id = IScreenServices::Of(*this).Session().TimelineAccount(historyName_)) StartHistory(*id);
}

void OtherUserController::FirstMediasLoaded(const Page<Media>& first) {
    CloseLoadingPopUp();
    DestroyPart(loading);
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
