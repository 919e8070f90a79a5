#include "ui/stories/MyStoriesController.h"

#include <algorithm>
#include <exception>
#include <string>

#include "host/platform/Log.h"
#include "host/scene/Element.h"
#include "host/scene/RecyclingListView.h"
#include "host/scene/Text.h"
#include "host/templates/ControllerRegistry.h"
#include "session/InstagramController.h"
#include "stories/MyStoriesRun.h"
#include "ui/dashboard/ListItemButton.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/ScreenServices.h"
#include "ui/stories/StoryItemGridController.h"
#include "ui/util/UtilTools.h"

namespace orbilan {
namespace {

constexpr const char* LOADING_POP_UP = "LoadingScreenUI";

int32_t Marked(const FollowerDDList& history, bool Follower::*mark) {
    return static_cast<int32_t>(std::count_if(history.begin(), history.end(),
                                              [&](const FollowerDD& entry) { return (*entry.follower).*mark; }));
}

}  // namespace

void MyStoriesController::Register(host::ControllerRegistry& registry) {
    registry.Register<MyStoriesController>("MyStoriesController")
        .Field("scrollRect", &MyStoriesController::scrollRect)
        .Field("gridImageContentTransform", &MyStoriesController::gridImageContentTransform)
        .Field("listStoriesItems", &MyStoriesController::listStoriesItems)
        .Method("ClickMostRecentButton", &MyStoriesController::ClickMostRecentButton)
        .Method("ClickMostPopularButton", &MyStoriesController::ClickMostPopularButton)
        .Method("ClickOldestButton", &MyStoriesController::ClickOldestButton)
        .Method("ClickLastViewedButton", &MyStoriesController::ClickLastViewedButton)
        .Method("ClickCircleImage", &MyStoriesController::ClickCircleImage)
        .Method("ClickHiddenStoryButton", &MyStoriesController::ClickHiddenStoryButton)
        .Method("ClickUsersMostStoryButton", &MyStoriesController::ClickUsersMostStoryButton)
        .Method("ClickUsersLeastStoryButton", &MyStoriesController::ClickUsersLeastStoryButton)
        .Method("ClickViewersStoryButton", &MyStoriesController::ClickViewersStoryButton);
}

void MyStoriesController::Start() {
    InstagramController& session = IScreenServices::Of(*this).Session();
    scrollRect->bindRow = [this, &session](host::Element& row, size_t index) {
        auto* tile = row.GetComponent<StoryItemGridController>();
        if (!tile || index >= strip_.size()) return;
        const StoryItemDD& story = *strip_[index];
        tile->Bind(session.StoryPictureAddress(story),
                   UtilTools::IntToStrigChar3(static_cast<int32_t>(story.StoryViewers.size())), session.Pictures());
    };
    scrollRect->unbindRow = [](host::Element& row, size_t) {
        if (auto* tile = row.GetComponent<StoryItemGridController>()) tile->Unbind();
    };
    CanvasController::Of(*this).OpenPopUp(LOADING_POP_UP);
    StartRoutine(ThrowInstagramQueries());
}

host::Routine MyStoriesController::ThrowInstagramQueries() {
    IScreenServices& services = IScreenServices::Of(*this);
    InstagramController& session = services.Session();
    host::Task<void> analysis = RunMyStoriesAnalysis(session, session.Clock(), services.Log(), analysis_.Token());
    co_await analysis;
    LoadStoriesViewers();
    // Only the pop-up this screen opened: an error or a prompt the user has not seen stays.
    CanvasController& canvas = CanvasController::Of(*this);
    if (host::Element* popUp = canvas.GetCurrentPopUp(); popUp && popUp->Name() == LOADING_POP_UP) canvas.ClosePopUp();
    ShowData();
    analysisDone_ = true;
}

void MyStoriesController::OnDestroy() {
    analysis_.Cancel();
    if (scrollRect) {
        scrollRect->bindRow = nullptr;
        scrollRect->unbindRow = nullptr;
    }
    host::Log* log = nullptr;
    try {
        IScreenServices& services = IScreenServices::Of(*this);
        log = &services.Log();
        InstagramController& session = services.Session();
        if (session.myUser) session.SaveMyStoriesHistories();
    } catch (const std::exception& error) {
        // The screen goes anyway; what was not written stays in memory for the next close.
        if (log) log->Error(std::string("MyStoriesUI: the story history could not be saved: ") + error.what());
    }
}

void MyStoriesController::ShowData() {
    const InstagramController& session = IScreenServices::Of(*this).Session();
    auto fill = [this](Entry entry, const FollowerDDList& history, bool Follower::*mark) {
        if (static_cast<size_t>(entry) >= listStoriesItems.size() || !listStoriesItems[entry]) return;
        ListItemButton& item = *listStoriesItems[entry];
        const int32_t marked = Marked(history, mark);
        item.SetPointValue(marked > 0 ? marked : static_cast<int32_t>(history.size()));
        item.ShowPoint(marked > 0);
    };
    fill(HIDDEN_VIEWERS, session.oldHiddenStoryViewersDD, &Follower::IsNewNotFollowerViewer);
    fill(VIEWERS_NOT_FOLLOWED, session.oldNotFollowingStoryViewersDD, &Follower::IsNewNotFollowingViewer);
}

void MyStoriesController::LoadStoriesViewers() {
    strip_ = IScreenServices::Of(*this).Session().MyStoriesHistory();
    scrollRect->SetCount(0);
    scrollRect->SetCount(strip_.size());
    scrollRect->SetVelocity({0, 0});
    scrollRect->SetHorizontalNormalizedPosition(0);
}

std::vector<std::string> MyStoriesController::DescribeEntries() const {
    std::vector<std::string> lines;
    // The two rankings carry no count of their own.
    for (Entry entry : {HIDDEN_VIEWERS, VIEWERS_NOT_FOLLOWED}) {
        ListItemButton* item = static_cast<size_t>(entry) < listStoriesItems.size() ? listStoriesItems[entry] : nullptr;
        if (!item) continue;
        host::Element* caption = item->GetElement().Find("Caption");
        host::Text* text = caption ? caption->GetComponent<host::Text>() : nullptr;
        if (auto line = item->DescribeCount(text ? text->GetText() : item->GetElement().Name())) {
            lines.push_back(std::move(*line));
        }
    }
    return lines;
}

void MyStoriesController::UpdateEntry(Entry entry, int32_t value) {
    if (static_cast<size_t>(entry) >= listStoriesItems.size() || !listStoriesItems[entry]) return;
    listStoriesItems[entry]->SetPointValue(value);
    listStoriesItems[entry]->ShowPoint(false);
}

template <typename Order>
void MyStoriesController::SortStrip(Order order) {
    StoryItemDDList& history = IScreenServices::Of(*this).Session().MyStoriesHistory();
    // Stable, so stories that compare equal keep their places from one press to the next.
    std::stable_sort(history.begin(), history.end(),
                     [&](const auto& a, const auto& b) { return order(*a, *b); });
    LoadStoriesViewers();
}

void MyStoriesController::ClickMostRecentButton() {
    SortStrip([](const StoryItemDD& a, const StoryItemDD& b) { return a.TakenAtTimestamp > b.TakenAtTimestamp; });
}

void MyStoriesController::ClickMostPopularButton() {
    SortStrip([](const StoryItemDD& a, const StoryItemDD& b) { return a.StoryViewers.size() > b.StoryViewers.size(); });
}

void MyStoriesController::ClickOldestButton() {
    SortStrip([](const StoryItemDD& a, const StoryItemDD& b) { return a.TakenAtTimestamp < b.TakenAtTimestamp; });
}

void MyStoriesController::ClickLastViewedButton() {
    SortStrip([](const StoryItemDD& a, const StoryItemDD& b) { return a.StoryViewers.size() < b.StoryViewers.size(); });
}

void MyStoriesController::ClickCircleImage() { CanvasController::Of(*this).OpenPopUp("AboutViewersUI"); }
void MyStoriesController::ClickHiddenStoryButton() {
    CanvasController::Of(*this).PushNextBodyUI("HiddenStoryViewersNotFollowersUI");
}
void MyStoriesController::ClickUsersMostStoryButton() {
    CanvasController::Of(*this).PushNextBodyUI("UsersViewedStoryMostUI");
}
void MyStoriesController::ClickUsersLeastStoryButton() {
    CanvasController::Of(*this).PushNextBodyUI("UsersViewedStoryLeastUI");
}
void MyStoriesController::ClickViewersStoryButton() {
    CanvasController::Of(*this).PushNextBodyUI("ViewersStoryDontFollowUI");
}

}  // namespace orbilan
