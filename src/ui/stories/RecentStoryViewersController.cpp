/*
 * Lists who viewed each stored story, one row per viewer per story. Start hooks the recycling
 * list's callbacks and starts Open, which waits for the merge of recent viewers and then has
 * LoadStoriesViewers build the rows. rows_ holds positions into shown_; entries_ runs parallel to
 * it and is filled as BindRow asks. Picture requests belong to the bound row through
 * storyPictures_ and go in UnbindRow. OnDestroy saves the history and refreshes the dashboard, but
 * only if there were rows and the session's user is still the same.
 */
#include "ui/stories/RecentStoryViewersController.h"

#include <exception>

#include "host/platform/Log.h"
#include "host/platform/Texture2D.h"
#include "host/scene/Element.h"
#include "host/scene/Image.h"
#include "host/scene/RecyclingListView.h"
#include "host/templates/TemplateLoader.h"
#include "session/InstagramController.h"
#include "session/FileName.h"
#include "stories/RecentStoryViewers.h"
#include "stories/RecentStoryViewersRun.h"
#include "ui/dashboard/AnalysisController.h"
#include "ui/dashboard/ListItemButton.h"
#include "ui/items/AccountRows.h"
#include "ui/profile/OtherUserController.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/ScreenServices.h"
#include "ui/util/ExportAction.h"

namespace orbilan {
namespace {

constexpr int RECENT_VIEWERS_ITEM = 5;
constexpr const char* EMPTY_LIST_TEMPLATE = "UIPrefabs/ItemsGrid/EmptyList";

}  // namespace

void RecentStoryViewersController::Register(host::ControllerRegistry& registry) {
    RegisterNextBody<RecentStoryViewersController>(registry, "RecentStoryViewersController")
        .Field("gridUserContentTransform", &RecentStoryViewersController::gridUserContentTransform);
}

void RecentStoryViewersController::Awake() {
    if (gridUserContentTransform) list_ = gridUserContentTransform->GetComponentInParent<host::RecyclingListView>();
    exportButton_ = BindExportButton(*this, "Content/Body/Export", [this] { return ExportSnapshot(); });
}

void RecentStoryViewersController::Start() {
    IScreenServices& services = IScreenServices::Of(*this);
    InstagramController& session = services.Session();
    // Remembered so that OnDestroy can tell whether the session still belongs to the account this
    // screen opened for. With no user the optional stays empty, which equals no id, and nothing is
    // saved.
    if (session.myUser) accountId_ = session.myUser->Id;
    rowContext_ = AccountRowContext(*this);
    if (list_) {
        list_->bindRow = [this](host::Element& row, size_t index) { BindRow(row, index); };
        list_->unbindRow = [this](host::Element& row, size_t index) { UnbindRow(row, index); };
        list_->SetCount(0);
    }
    StartRoutine(Open());
}

host::Routine RecentStoryViewersController::Open() {
    IScreenServices& services = IScreenServices::Of(*this);
    host::Task<bool> merge = RunRecentStoryViewers(services.Session(), services.Log(), stop_.Token());
    const bool merged = co_await merge;
    // No stories fetched yet: no rows and no notice, and closing saves nothing.
    if (!merged) co_return;
    LoadStoriesViewers();
}

void RecentStoryViewersController::LoadStoriesViewers() {
    InstagramController& session = IScreenServices::Of(*this).Session();
    // The list itself is copied, so a story's index in rows_ and noPicture_ keeps its meaning if
    // the session's list is replaced. The viewer index holds only while that story's StoryViewers
    // keeps its order.
    shown_ = session.oldStoriesDD;
    rows_.clear();
    entries_.clear();
    storyPictures_.clear();
    noPicture_.clear();
    // Every row exists at once: the marks of every viewer are read and then cleared, newest story first.
    std::vector<Row> marked;
    for (size_t s = 0; s < shown_.size(); ++s) {
        const FollowerList& viewers = shown_[s]->StoryViewers;
        for (size_t v = 0; v < viewers.size(); ++v) {
            Row row{static_cast<uint32_t>(s), static_cast<uint32_t>(v), viewers[v]->IsRecentStoryViewer};
            (row.isNew ? marked : rows_).push_back(row);
        }
    }
    // Cleared in a separate pass: were one account object listed under two stories, clearing
    // during the scan would leave its second row unmarked. The rows keep their own isNew, so
    // nothing below reads the mark on the account.
    for (const Row& row : marked) shown_[row.story]->StoryViewers[row.viewer]->IsRecentStoryViewer = false;
    // Marked rows go on top in reverse of the scan. If the scan marks story 0 viewer 0, story 0
    // viewer 2 and story 1 viewer 1, the list opens with 1/1, 0/2, 0/0, and the unmarked rows
    // follow in scan order.
    rows_.insert(rows_.begin(), marked.rbegin(), marked.rend());
    entries_.resize(rows_.size());
    isFullList = !rows_.empty();
    if (!isFullList) ShowEmptyList();
    if (exportButton_) exportButton_->SetActive(isFullList);
    if (list_) {
        list_->SetCount(rows_.size());
        list_->RefreshRows();
    }
    IScreenServices::Of(*this).Log().Info("finished");
}

const Follower& RecentStoryViewersController::RowAccount(size_t index) const {
    const Row& row = rows_[index];
    return *shown_[row.story]->StoryViewers[row.viewer];
}

ExportTable RecentStoryViewersController::ExportSnapshot() const {
    ExportTable table;
    table.listName = "recent_story_viewers";
    table.hasTimestamp = table.hasNewMark = true;
    table.rows.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        const StoryItemDD& story = *shown_[row.story];
        // A row bound once may have resolved the full name its account lacked.
        ExportRow out = entries_[i] ? RowOf(*entries_[i]) : RowOf(*story.StoryViewers[row.viewer]);
        // The moment is the story's, in whole seconds, so all viewers of one story export the same
        // time.
        out.timestamp = std::chrono::system_clock::from_time_t(static_cast<std::time_t>(story.TakenAtTimestamp));
        out.isNew = row.isNew;
        table.rows.push_back(std::move(out));
    }
    return table;
}

UserItemData& RecentStoryViewersController::EntryAt(size_t index) {
    std::unique_ptr<UserItemData>& entry = entries_[index];
    if (!entry) {
        const Row& row = rows_[index];
        entry = std::make_unique<UserItemData>();
        entry->follower = shown_[row.story]->StoryViewers[row.viewer];
        // The mark comes from the Row because LoadStoriesViewers has already cleared it on the
        // account.
        entry->isNew = row.isNew;
    }
    return *entry;
}

void RecentStoryViewersController::ShowEmptyList() {
    host::Element* body = GetElement().Find("Content/Body");
    if (!body) body = &GetElement();
    IScreenServices::Of(*this).Templates().Instantiate(EMPTY_LIST_TEMPLATE, *body, "EmptyList");
}

// The story's picture comes through the shared loader each time its row is bound and is dropped when the row
// lets it go, so the screen holds pictures only for the rows in view. A story without one shows the placeholder.
void RecentStoryViewersController::BindRow(host::Element& row, size_t index) {
    auto* item = row.GetComponent<UserItemGridController>();
    if (!item || index >= rows_.size()) return;
    UserItemData& entry = EntryAt(index);
    const uint32_t story = rows_[index].story;
    if (noPicture_.contains(story)) {
        entry.storyImage = Placeholder();
    } else {
        // If the loader answers inside Load, the entry already has its picture when Bind reads it
        // below, and a RefreshRow would ask for the same row again from within this call. Only an
        // answer that comes later refreshes the row.
        binding_ = true;
        // Stored pictures are kept at the thumbnail's size; every row of a story shares it.
        storyPictures_[&row] = rowContext_.pictures->Load(
            IScreenServices::Of(*this).Session().StoryPictureAddress(*shown_[story]),
            [this, index, story](const host::PictureResult& r) {
                // A story that gave no picture is remembered, so later binds of its rows take the
                // placeholder without asking the loader again.
                if (!r.sprite) noPicture_.insert(story);
                EntryAt(index).storyImage = r.sprite ? r.sprite : Placeholder();
                if (!binding_ && list_) list_->RefreshRow(index);
            },
            item->storyThumbnail ? item->storyThumbnail->ShownPixels() : host::PictureFit{});
        binding_ = false;
    }
    item->context = &rowContext_;
    item->Bind(entry, entriesAlive_);
    // Every row here shows its story's picture at the right edge: the new marker stands left of it.
    if (item->isNewImage && item->storyThumbnail) {
        // For example, a thumbnail at x -10 and 60 wide puts the marker at -10 - 60 - 12 = -82.
        item->isNewImage->Rect().anchoredPosition.x =
            item->storyThumbnail->GetElement().Rect().anchoredPosition.x - item->storyThumbnail->GetElement().Rect().sizeDelta.x - 12;
    }
}

const std::shared_ptr<host::Sprite>& RecentStoryViewersController::Placeholder() {
    static const std::shared_ptr<host::Sprite> blank = host::SpriteFromBytes({});
    return blank;
}

void RecentStoryViewersController::UnbindRow(host::Element& row, size_t index) {
    storyPictures_.erase(&row);
    // The entry outlives the row, so its hold on the picture is dropped here. A row that was never
    // bound has a null entry.
    if (index < entries_.size() && entries_[index]) entries_[index]->storyImage.reset();
    if (auto* item = row.GetComponent<UserItemGridController>()) item->Unbind();
}

void RecentStoryViewersController::OnDestroy() {
    stop_.Cancel();
    storyPictures_.clear();
    entriesAlive_.reset();
    // Only LoadStoriesViewers sets the flag, so closing before the merge ends, or with no viewers,
    // skips both the save and the dashboard.
    if (!isFullList) return;
    InstagramController& session = IScreenServices::Of(*this).Session();
    if (!session.myUser || session.myUser->Id != accountId_) return;
    session.newStoryViewers = 0;
    try {
        session.SaveStoryHistory(FileName::stories);
    } catch (const std::exception& error) {
        IScreenServices::Of(*this).Log().Error(std::string("Recent story viewers not saved: ") + error.what());
    }
    host::Element* body = CanvasController::Of(*this).GetCurrentBodyUI();
    auto* dashboard = body ? body->GetComponent<AnalysisController>() : nullptr;
    if (!dashboard) return;
    if (ListItemButton* item = dashboard->GetAnalysisItem(RECENT_VIEWERS_ITEM)) {
        item->SetPointValue(static_cast<int32_t>(StoredViewerCount(session.oldStoriesDD)));
        item->ShowPoint(false);
    }
    dashboard->CheckTabsPoints();
}

}  // namespace orbilan
