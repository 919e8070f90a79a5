#include "ui/stories/ActiveStoryController.h"

#include "host/async/Awaiters.h"
#include "host/scene/Element.h"
#include "host/scene/Image.h"
#include "host/scene/Text.h"
#include "host/scene/InputField.h"
#include "host/scene/RecyclingListView.h"
#include "host/scene/ScrollRect.h"
#include "host/templates/TemplateLoader.h"
#include "session/InstagramController.h"
#include "ui/AppTheme.h"
#include "ui/items/AccountRows.h"
#include "ui/profile/OtherUserController.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/MenuBarController.h"
#include "ui/shell/ScreenServices.h"
#include "ui/stories/StoryItemGridController.h"
#include "ui/util/ExportAction.h"
#include "ui/util/UtilTools.h"

namespace orbilan {

void ActiveStoryController::Register(host::ControllerRegistry& registry) {
    RegisterNextBody<ActiveStoryController>(registry, "ActiveStoryController")
        .Field("gridImageContentTransform", &ActiveStoryController::gridImageContentTransform)
        .Field("gridUserContentTransform", &ActiveStoryController::gridUserContentTransform)
        .Field("storyTileTemplate", &ActiveStoryController::storyTileTemplate)
        .Field("inputFieldName", &ActiveStoryController::inputFieldName)
        .Field("storySelector", &ActiveStoryController::storySelector)
        .Field("listSelector", &ActiveStoryController::listSelector)
        .Method("FilterFollowersByName", &ActiveStoryController::FilterFollowersByName);
}

void ActiveStoryController::Awake() {
    if (gridUserContentTransform) list_ = gridUserContentTransform->GetComponentInParent<host::RecyclingListView>();
    exportButton_ = BindExportButton(*this, "Content/Export", [this] { return ExportSnapshot(); });
}

void ActiveStoryController::Start() {
    rowContext_ = AccountRowContext(*this);
    if (list_) {
        list_->bindRow = [this](host::Element& row, size_t index) { BindRow(row, index); };
        list_->unbindRow = [this](host::Element& row, size_t) { UnbindRow(row); };
        list_->SetCount(0);
    }
    StartRoutine(Open());
}

// The lists compare one run's stories with the same run's followers and followings: while a run is between its
// story fetch and its followings, the screen waits for it.
host::Routine ActiveStoryController::Open() {
    InstagramController& session = IScreenServices::Of(*this).Session();
    while (!session.StoryListsOfOneRun()) co_await host::PollNextFrame();
    stories = *session.stories;
    selectedStory = 0;
    LoadStoriesImages();
    ready_ = true;
    const int page = storySelector ? storySelector->CurrentPage() : 0;
    const int tab = listSelector ? listSelector->selectedButtonId : 0;
    ShowList(page, tab);
    selectedStory = page;
    selectedList = tab;
}

void ActiveStoryController::LoadStoriesImages() {
    InstagramController& session = IScreenServices::Of(*this).Session();
    lists_ = ComputeActiveStoryLists(stories, session.followers, session.followings);
    if (!gridImageContentTransform) return;
    IScreenServices& services = IScreenServices::Of(*this);
    const float pageWidth = storySelector ? storySelector->GetElement().WorldRect().width : 600.0f;
    for (size_t k = 0; k < stories.size(); ++k) {
        // One page per story, as wide as the selector, with the tile in its middle.
        host::Element& page = gridImageContentTransform->AddChild("Page" + std::to_string(k));
        page.Rect().anchorMin = {0, 0};
        page.Rect().anchorMax = {0, 1};
        page.Rect().pivot = {0, 0.5f};
        page.Rect().sizeDelta = {pageWidth, 0};
        page.Rect().anchoredPosition = {pageWidth * static_cast<float>(k), 0};
        if (!storyTileTemplate) continue;
        host::Element& tile = services.Templates().Instantiate(*storyTileTemplate, page, "StoryItemGrid");
        tile.Rect().anchorMin = tile.Rect().anchorMax = tile.Rect().pivot = {0.5f, 0.5f};
        tile.Rect().anchoredPosition = {0, 0};
        if (auto* item = tile.GetComponent<StoryItemGridController>()) {
            item->Bind(stories[k].DisplayUrl.value_or(""), UtilTools::IntToStrigChar3(stories[k].StoryViewCount),
                       session.Pictures());
        }
    }
    gridImageContentTransform->Rect().sizeDelta.x = pageWidth * static_cast<float>(stories.size());
}

// The tab bar's buttons show which list is up; the bar itself only keeps the selected id.
void ActiveStoryController::PaintTabs(int tab) {
    if (!listSelector) return;
    const AppTheme& theme = IScreenServices::Of(*this).Theme();
    for (size_t i = 0; i < listSelector->barButtonImages.size(); ++i) {
        host::Image* image = listSelector->barButtonImages[i];
        if (!image) continue;
        const bool selected = static_cast<int>(i) == tab;
        image->color = selected ? theme.accent : theme.surface;
        if (auto* label = image->GetElement().GetComponentInChildren<host::Text>()) {
            label->color = selected ? theme.surface : theme.text;
        }
    }
}

void ActiveStoryController::ShowList(int story, int tab) {
    PaintTabs(tab);
    // Rows bound to the old entries give them up before the entries are replaced.
    if (list_) list_->SetCount(0);
    followersShowing.clear();
    if (inputFieldName) inputFieldName->SetTextWithoutNotify("");
    entries_.clear();
    if (const FollowerList* accounts = lists_.ForTab(story, tab)) {
        entries_.reserve(accounts->size());
        for (const auto& account : *accounts) {
            UserItemData entry;
            entry.follower = account;
            entries_.push_back(std::move(entry));
        }
    }
    // Work the old entries' rows started (a full name, a picture) must not land in the new ones.
    entriesAlive_ = std::make_shared<const int>(0);
    for (size_t i = 0; i < entries_.size(); ++i) followersShowing.push_back(i);
    ShowRows();
    if (list_) list_->ScrollToRow(0);
}

void ActiveStoryController::ShowRows() {
    if (list_) list_->SetCount(followersShowing.size());
    if (exportButton_) exportButton_->SetActive(!followersShowing.empty());
}

void ActiveStoryController::FilterFollowersByName(const std::string& name) {
    followersShowing.clear();
    for (size_t i = 0; i < entries_.size(); ++i) {
        const UserItemData& entry = entries_[i];
        const std::string userName = entry.follower->Username.value_or("");
        const std::string fullName = entry.fullName ? *entry.fullName : entry.follower->FullName.value_or("");
        if (ContainsIgnoringCase(userName, name) || ContainsIgnoringCase(fullName, name)) followersShowing.push_back(i);
    }
    ShowRows();
    if (list_) list_->RefreshRows();
}

void ActiveStoryController::Update(double) {
    if (!ready_) return;
    const int page = storySelector ? storySelector->CurrentPage() : 0;
    const int tab = listSelector ? listSelector->selectedButtonId : 0;
    if (page == selectedStory && tab == selectedList) return;
    ShowList(page, tab);
    selectedStory = page;
    selectedList = tab;
}

std::vector<const Follower*> ActiveStoryController::ShownAccounts() const {
    std::vector<const Follower*> shown;
    shown.reserve(followersShowing.size());
    for (size_t i : followersShowing) shown.push_back(entries_[i].follower.get());
    return shown;
}

ExportTable ActiveStoryController::ExportSnapshot() const {
    static constexpr const char* LIST_NAMES[] = {"story_viewers", "story_viewers_not_following", "story_viewers",
                                                 "story_viewers_not_followed", "followers_not_viewed"};
    ExportTable table;
    table.listName = selectedList >= 0 && selectedList < 5 ? LIST_NAMES[selectedList] : "story_list";
    table.rows.reserve(followersShowing.size());
    for (size_t i : followersShowing) table.rows.push_back(RowOf(entries_[i]));
    return table;
}

void ActiveStoryController::BindRow(host::Element& row, size_t index) {
    auto* item = row.GetComponent<UserItemGridController>();
    if (!item || index >= followersShowing.size()) return;
    item->context = &rowContext_;
    item->Bind(entries_[followersShowing[index]], entriesAlive_);
}

void ActiveStoryController::UnbindRow(host::Element& row) {
    if (auto* item = row.GetComponent<UserItemGridController>()) item->Unbind();
}

void ActiveStoryController::OnDestroy() { entriesAlive_.reset(); }

}  // namespace orbilan
