/*
 * Fills a scrolling tray with tiles of other accounts' stories, a page at a time. Start opens the
 * loading pop-up and Open waits until the session has stories, after which LoadStories fetches a
 * page and LoadList turns it into tiles, placed by MyLayout. Update runs beside these routines:
 * near the bottom it starts LoadStories again, and it has tiles take or give back their pictures
 * by distance from the view. isLoading joins the two sides, staying true from the request to the
 * last tile or a failure, so that one page is in work at a time.
 */
#include "ui/stories/StoriesController.h"

#include <cmath>
#include <exception>

#include "host/async/AsyncContext.h"
#include "host/async/Awaiters.h"
#include "host/platform/Log.h"
#include "host/platform/Texture2D.h"
#include "host/scene/Element.h"
#include "host/scene/Image.h"
#include "host/scene/ScrollRect.h"
#include "host/scene/Text.h"
#include "host/templates/ControllerRegistry.h"
#include "host/templates/TemplateLoader.h"
#include "session/InstagramController.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/ScreenServices.h"
#include "ui/util/FailureText.h"

namespace orbilan {
namespace {

constexpr const char* LOADING_POP_UP = "LoadingScreenUI";
constexpr const char* ERROR_POP_UP = "ErrorUI";
constexpr double TILE_SECONDS = 0.1;
constexpr float NEXT_PAGE_POSITION = 0.3f;
// The scroll position is logged when it moved, at most once a second, so a long look at the tray cannot fill
// the log.
constexpr double POSITION_LOG_SECONDS = 1.0;
// Tiles this many view heights away from the view give their pictures back.
constexpr float PICTURE_DISTANCE_VIEWS = 2.0f;
constexpr double PICTURE_CHECK_SECONDS = 0.25;
constexpr double RETRY_PAUSE_SECONDS = 5.0;

}  // namespace

void MyLayout::Layout(host::Element& tile) {
    // Made at the first tile and not at construction, since spacing is a template field; changing
    // spacing later does not reach the columns.
    if (!columns_) columns_.emplace(spacing.x, spacing.y);
    const float width = tile.Rect().sizeDelta.x;
    tile.Rect().anchorMin = tile.Rect().anchorMax = {0.5f, 1.0f};
    const int index = drawHeightIndex ? drawHeightIndex() : random_.Range(0, 3);
    const TilePlacement placed = columns_->Place(width, index);
    tile.Rect().sizeDelta = {width, placed.height};
    tile.Rect().anchoredPosition = {placed.x, placed.y};
    LayoutSize(columns_->TotalHeight(), 0);
}

void MyLayout::LayoutSize(float totalHeight, int) {
    // The log gets the argument rounded to a whole number, 812.6 as 813, while the content's
    // height comes from the columns' own ContentHeight. Before the first tile there are no columns
    // and the size is left as it is.
    IScreenServices::Of(*this).Log().Info(std::to_string(static_cast<int>(std::lround(totalHeight))));
    if (columns_) GetElement().Rect().sizeDelta.y = columns_->ContentHeight();
}

void OtherUserStoryItemGridController::Register(host::ControllerRegistry& registry) {
    registry.Register<OtherUserStoryItemGridController>("OtherUserStoryItemGridController")
        .Field("button", &OtherUserStoryItemGridController::button)
        .Field("userNameText", &OtherUserStoryItemGridController::userNameText)
        .Field("profileImage", &OtherUserStoryItemGridController::profileImage)
        .Field("storyThumbnail", &OtherUserStoryItemGridController::storyThumbnail);
    registry.Register<MyLayout>("MyLayout").Field("spacing", &MyLayout::spacing);
}

void OtherUserStoryItemGridController::Awake() {
    // The template's own pictures are kept before a load can replace them; ReleasePictures puts
    // them back.
    if (profileImage) templateProfile_ = profileImage->sprite;
    if (storyThumbnail) templateStory_ = storyThumbnail->sprite;
}

void OtherUserStoryItemGridController::SetData(const Owner& owner, const std::string& urlStory,
                                               const Follower* following, host::PictureLoader& pictures) {
    pictures_ = &pictures;
    if (following && following->Id == owner.Id) {
        if (userNameText) userNameText->SetText(following->Username.value_or(""));
        profileUrl_ = following->ProfilePicUrl.value_or("");
    }
    storyUrl_ = urlStory;
    RestorePictures();
}

void OtherUserStoryItemGridController::Load(host::Image* image, const std::string& url, host::PictureTicket& ticket) {
    if (!image || url.empty() || !pictures_) return;
    // The callback holds a bare image pointer, so the request must not outlive the image. A result
    // without a sprite changes nothing and the picture already there stays.
    ticket = pictures_->Load(url, [image](const host::PictureResult& r) {
        if (r.sprite) image->sprite = r.sprite;
    });
}

void OtherUserStoryItemGridController::RestorePictures() {
    if (holding_) return;
    // Set before the loads and whatever their outcome, so a picture that fails is not asked for
    // again at each check, only after the tile has gone far away and come back.
    holding_ = true;
    Load(profileImage, profileUrl_, profileTicket_);
    Load(storyThumbnail, storyUrl_, storyTicket_);
}

void OtherUserStoryItemGridController::ReleasePictures() {
    if (!holding_) return;
    holding_ = false;
    // The requests are cancelled before the template's pictures return, so that a late answer does
    // not replace them.
    profileTicket_.Cancel();
    storyTicket_.Cancel();
    if (profileImage) profileImage->sprite = templateProfile_;
    if (storyThumbnail) storyThumbnail->sprite = templateStory_;
}

void StoriesController::Register(host::ControllerRegistry& registry) {
    registry.Register<StoriesController>("StoriesController")
        .Field("gridStoriesContentTransform", &StoriesController::gridStoriesContentTransform)
        .Field("tileTemplate", &StoriesController::tileTemplate)
        .Field("scrollRect", &StoriesController::scrollRect)
        .Field("myLayout", &StoriesController::myLayout)
        .Method("ClickGlassImagen", &StoriesController::ClickGlassImagen);
    OtherUserStoryItemGridController::Register(registry);
}

void StoriesController::Start() {
    storiesGO.clear();
    reel_index = 0;
    CanvasController& canvas = CanvasController::Of(*this);
    canvas.OpenPopUp(LOADING_POP_UP);
    ownPopUp_ = canvas.GetCurrentPopUp();
    isLoading = true;
    StartRoutine(Open());
}

host::Routine StoriesController::Open() {
    InstagramController& session = IScreenServices::Of(*this).Session();
    while (!session.otherUsersStories) co_await host::PollNextFrame();
    if (session.myUser) myId_ = session.myUser->Id;
    followingsById_.reserve(session.followings.size());
    for (const auto& account : session.followings) {
        // Null accounts are skipped, and of two with the same id the first is kept.
        if (account) followingsById_.try_emplace(account->Id, account);
    }
    StartRoutine(LoadStories());
}

host::Routine StoriesController::LoadStories() {
    IScreenServices& services = IScreenServices::Of(*this);
    InstagramController& session = services.Session();
    try {
        host::Task<int32_t> page = session.GetOtherUserStories(reel_index);
        co_await page;
    } catch (const std::exception& error) {
        services.Log().Warning("Story tray page " + std::to_string(reel_index) + " failed: " + error.what());
        // Closed before the error opens: CloseOwnPopUp acts only while the loading pop-up is the
        // current one.
        CloseOwnPopUp();
        ShowPageFailure(std::current_exception());
        retryPage_ = true;
        retryArmed_ = false;
        failedAt_ = host::AsyncContext::CurrentEngineTime();
        isLoading = false;
        co_return;
    }
    retryPage_ = false;
    // LoadList pauses between tiles, so it walks this copy and not the session's list. An unset
    // list counts as an empty page.
    stories = session.otherUsersStories ? *session.otherUsersStories : StoryList{};
    if (stories.empty()) {
        // The end of the tray: nothing more is asked while the screen lives.
        trayEnded_ = true;
        // isLoading is left true on this path, and that is what stops Update from asking again;
        // trayEnded_ only reports the end.
        CloseOwnPopUp();
        co_return;
    }
    StartRoutine(LoadList());
}

host::Routine StoriesController::LoadList() {
    IScreenServices& services = IScreenServices::Of(*this);
    InstagramController& session = services.Session();
    storiesGO.clear();
    for (size_t i = 0; i < stories.size(); ++i) {
        const StoryItem& story = stories[i];
        if (story.Owner && story.Owner->Id == myId_) continue;
        if (!story.Owner || !story.DisplayResources || story.DisplayResources->empty()) {
            services.Log().Warning("Story tray: a story of " +
                                   (story.Owner ? std::to_string(story.Owner->Id) : std::string("nobody")) +
                                   " has no picture; no tile for it");
            continue;
        }
        // Stories skipped above cost no wait; a page of six tiles takes about 0.6 s. The reference
        // into stories stays valid across the wait because Update starts no new page while
        // isLoading is true.
        co_await host::WaitForSeconds(TILE_SECONDS);
        if (!gridStoriesContentTransform || !tileTemplate) continue;
        host::Element& tile = services.Templates().Instantiate(*tileTemplate, *gridStoriesContentTransform,
                                                               "OtherUserStoryItemGrid");
        storiesGO.push_back(&tile);
        if (auto* item = tile.GetComponent<OtherUserStoryItemGridController>()) {
            auto following = followingsById_.find(story.Owner->Id);
            item->SetData(*story.Owner, story.DisplayResources->front().Src.value_or(""),
                          following == followingsById_.end() ? nullptr : following->second.get(), session.Pictures());
            tiles_.push_back(item);
        }
        if (myLayout) myLayout->Layout(tile);
    }
    CloseOwnPopUp();
    // Only now may Update ask for more. If every story of the page was skipped and the view is
    // still near the bottom, the next update goes on to the next page.
    isLoading = false;
}

// The error notice, worded by the failure's cause; the page is asked again at the next reach of the bottom.
void StoriesController::ShowPageFailure(const std::exception_ptr& failure) {
    const std::string text = FailureText(IScreenServices::Of(*this).Localization(), failure);
    if (text.empty()) return;  // cancelled: nobody is waiting for the page
    CanvasController& canvas = CanvasController::Of(*this);
    canvas.OpenPopUp(ERROR_POP_UP);
    canvas.SetErrorPopUpText(text);
}

void StoriesController::CloseOwnPopUp() {
    CanvasController& canvas = CanvasController::Of(*this);
    // The stored address is only compared, never followed, so it may outlast the pop-up. When
    // another pop-up is current nothing is closed, and on later pages the pointer is already null.
    if (ownPopUp_ && canvas.GetCurrentPopUp() == ownPopUp_) canvas.ClosePopUp();
    ownPopUp_ = nullptr;
}

void StoriesController::Update(double deltaSeconds) {
    if (!scrollRect) return;
    const float position = scrollRect->VerticalNormalizedPosition();
    sinceLogged_ += deltaSeconds;
    LogPosition(position);
    sincePictureCheck_ += deltaSeconds;
    if (sincePictureCheck_ >= PICTURE_CHECK_SECONDS) {
        sincePictureCheck_ = 0;
        KeepPicturesNearView();
    }
    if (retryPage_) {
        // A failed page is asked again at the next reach of the bottom: once the user has moved away from it,
        // or after a pause when the tray cannot scroll, never in a loop of frames.
        // Engine time, which counts the loop's sleeps: an empty tray draws nothing and lets the loop sleep.
        const double pause = host::AsyncContext::CurrentEngineTime() - failedAt_;
        if (position > NEXT_PAGE_POSITION || pause >= RETRY_PAUSE_SECONDS) retryArmed_ = true;
    }
    if (!isLoading && position <= NEXT_PAGE_POSITION && (!retryPage_ || retryArmed_)) {
        // If page 2 fails, reel_index stays 2 and the retry asks for page 2; once that succeeds,
        // the next reach asks for page 3.
        if (!retryPage_) ++reel_index;
        isLoading = true;
        StartRoutine(LoadStories());
    }
}

void StoriesController::LogPosition(float position) {
    // The first position is logged at once. A change 0.4 s after the last line is passed over, and
    // the position is compared again in the next update.
    if (loggedPosition_ && (*loggedPosition_ == position || sinceLogged_ < POSITION_LOG_SECONDS)) return;
    loggedPosition_ = position;
    sinceLogged_ = 0;
    IScreenServices::Of(*this).Log().Info(std::to_string(position));
}

void StoriesController::KeepPicturesNearView() {
    const host::Rect view = scrollRect->ViewportRect();
    // The y axis points up. With a view from 0 to 800, reach is 1600: a tile keeps its pictures
    // while its top is at least -1600 and its bottom at most 2400, so one spanning -1900 to -1700
    // gives them back.
    const float reach = view.height * PICTURE_DISTANCE_VIEWS;
    for (OtherUserStoryItemGridController* tile : tiles_) {
        const host::Rect box = tile->GetElement().WorldRect();
        const bool near = box.Top() >= view.Bottom() - reach && box.Bottom() <= view.Top() + reach;
        if (near) {
            tile->RestorePictures();
        } else {
            tile->ReleasePictures();
        }
    }
}

// The tiles go with the screen and drop their requests themselves.
void StoriesController::OnDestroy() { tiles_.clear(); }

void StoriesController::ClickGlassImagen() { CanvasController::Of(*this).PushNextBodyUI("SearchUI"); }

}  // namespace orbilan
