#include "ui/stories/ViewerListController.h"

#include <algorithm>

#include "host/scene/Element.h"
#include "host/scene/RecyclingListView.h"
#include "host/scene/RevealInBatches.h"
#include "host/templates/ControllerRegistry.h"
#include "host/templates/TemplateLoader.h"
#include "session/FileName.h"
#include "session/InstagramController.h"
#include "ui/items/AccountRows.h"
#include "ui/profile/OtherUserController.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/ScreenServices.h"
#include "ui/stories/MyStoriesController.h"
#include "ui/util/ExportAction.h"
#include "ui/util/UtilTools.h"

namespace orbilan {
namespace {

constexpr const char* EMPTY_LIST_TEMPLATE = "UIPrefabs/ItemsGrid/EmptyList";

UserItemData EntryOf(FollowerPtr account) {
    UserItemData entry;
    entry.follower = std::move(account);
    return entry;
}

}  // namespace

void ViewerListController::Awake() {
    if (gridUserContentTransform) scrollRect = gridUserContentTransform->GetComponentInParent<host::RecyclingListView>();
    exportButton_ = BindExportButton(*this, "Content/Body/Export", [this] { return ExportSnapshot(); });
}

void ViewerListController::Start() {
    if (kind_ == Kind::MostViewers || kind_ == Kind::LeastViewers) {
        TakeRanking();
    } else {
        TakeHistory();
    }
    isFullList = !entries_.empty();
    if (!isFullList || !scrollRect) {
        ShowEmptyList();
        return;
    }
    if (exportButton_) exportButton_->SetActive(true);

    rowContext_ = AccountRowContext(*this);
    scrollRect->bindRow = [this](host::Element& row, size_t index) {
        if (auto* item = row.GetComponent<UserItemGridController>(); item && index < revealed_) {
            item->context = &rowContext_;
            item->Bind(entries_[index], entriesAlive_);
        }
    };
    scrollRect->unbindRow = [](host::Element& row, size_t) {
        if (auto* item = row.GetComponent<UserItemGridController>()) item->Unbind();
    };
    scrollRect->SetCount(0);
    if (kind_ == Kind::HiddenViewers) {
        StartRoutine(host::RevealInBatches(*scrollRect, entries_.size(), DELTA_ITEMS + 1,
                                           [this](size_t, size_t end) { Reveal(end); }));
    } else {
        Reveal(entries_.size());
        scrollRect->SetCount(entries_.size());
    }
}

// At most 50 rows: the highest counts highest first, or the lowest counts lowest first. The ranking is copied,
// so a new opening of the my-stories screen (which rebuilds it) leaves these rows as they are.
void ViewerListController::TakeRanking() {
    const std::optional<std::vector<LikesCount>>& ranking = IScreenServices::Of(*this).Session().orderedStoryViewers;
    if (!ranking || ranking->empty()) return;
    const size_t n = std::min(MAX_RANKED, ranking->size());
    for (size_t i = 0; i < n; ++i) {
        const LikesCount& entry = kind_ == Kind::MostViewers ? (*ranking)[i] : (*ranking)[ranking->size() - 1 - i];
        UserItemData ranked = EntryOf(entry.user);
        ranked.count.emplace(UtilTools::IntToStrigChar3(entry.likesCount));
        entries_.push_back(std::move(ranked));
        counts_.push_back(entry.likesCount);
    }
    revealed_ = 0;
}

// The session's history is sorted in place, the marked entries first; the order is stable, so the saved file
// does not change from one opening to the next when nothing else did. The screen then works on its own copy.
void ViewerListController::TakeHistory() {
    InstagramController& session = IScreenServices::Of(*this).Session();
    const bool hidden = kind_ == Kind::HiddenViewers;
    FollowerDDList& history = hidden ? session.oldHiddenStoryViewersDD : session.oldNotFollowingStoryViewersDD;
    mark_ = hidden ? &Follower::IsNewNotFollowerViewer : &Follower::IsNewNotFollowingViewer;
    std::stable_partition(history.begin(), history.end(),
                          [this](const FollowerDD& entry) { return (*entry.follower).*mark_; });
    entries_.reserve(history.size());
    stored_.reserve(history.size());
    for (const FollowerDD& entry : history) {
        entries_.push_back(EntryOf(entry.follower));
        stored_.push_back(entry.timestamp);
    }
}

ExportTable ViewerListController::ExportSnapshot() const {
    ExportTable table;
    const bool ranking = kind_ == Kind::MostViewers || kind_ == Kind::LeastViewers;
    switch (kind_) {
        case Kind::MostViewers: table.listName = "most_story_viewers"; break;
        case Kind::LeastViewers: table.listName = "least_story_viewers"; break;
        case Kind::HiddenViewers: table.listName = FileNameText(FileName::hidden_viewers); break;
        case Kind::NotFollowedViewers: table.listName = FileNameText(FileName::viewers_not_following); break;
    }
    table.hasCount = ranking;
    table.hasTimestamp = table.hasNewMark = !ranking;
    table.rows.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        const UserItemData& entry = entries_[i];
        ExportRow row = RowOf(entry);
        if (ranking) {
            row.count = counts_[i];
        } else {
            row.timestamp = stored_[i];
            // An entry not revealed yet still carries its mark on the account, as its reveal would read it.
            row.isNew = i < revealed_ ? entry.isNew : (*entry.follower).*mark_;
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

// A history entry shows the mark it had when revealed, and the mark is then cleared on the account, so the
// entries the user never scrolled to stay marked for the next opening.
void ViewerListController::Reveal(size_t end) {
    for (; revealed_ < end && revealed_ < entries_.size(); ++revealed_) {
        UserItemData& entry = entries_[revealed_];
        if (!mark_) continue;
        entry.isNew = (*entry.follower).*mark_;
        (*entry.follower).*mark_ = false;
    }
}

void ViewerListController::ShowEmptyList() {
    host::Element* body = GetElement().Find("Content/Body");
    if (!body) body = &GetElement();
    IScreenServices::Of(*this).Templates().Instantiate(EMPTY_LIST_TEMPLATE, *body, "EmptyList");
}

void ViewerListController::OnDestroy() {
    StopAllRoutines();
    entriesAlive_.reset();
    if (scrollRect) {
        scrollRect->bindRow = nullptr;
        scrollRect->unbindRow = nullptr;
    }
    if (!isFullList) return;
    // Only a my-stories screen that is still the body learns the new count.
    host::Element* body = CanvasController::Of(*this).GetCurrentBodyUI();
    auto* myStories = body ? body->GetComponent<MyStoriesController>() : nullptr;
    if (!myStories) return;
    const auto total = static_cast<int32_t>(entries_.size());
    switch (kind_) {
        case Kind::MostViewers: myStories->UpdateEntry(MyStoriesController::MOST_VIEWERS, 0); break;
        case Kind::LeastViewers: myStories->UpdateEntry(MyStoriesController::LEAST_VIEWERS, 0); break;
        case Kind::HiddenViewers: myStories->UpdateEntry(MyStoriesController::HIDDEN_VIEWERS, total); break;
        case Kind::NotFollowedViewers: myStories->UpdateEntry(MyStoriesController::VIEWERS_NOT_FOLLOWED, total); break;
    }
}

void RegisterViewerListControllers(host::ControllerRegistry& registry) {
    auto registerAs = [&registry]<class T>(T*, const char* name) {
        host::Element* T::*grid = &T::gridUserContentTransform;
        RegisterNextBody<T>(registry, name).Field("gridUserContentTransform", grid);
    };
    registerAs(static_cast<UsersViewedStoryMostController*>(nullptr), "UsersViewedStoryMostController");
    registerAs(static_cast<UsersViewedStoryLeastController*>(nullptr), "UsersViewedStoryLeastController");
    registerAs(static_cast<HiddenStoryViewersNotFollowersController*>(nullptr),
               "HiddenStoryViewersNotFollowersController");
    registerAs(static_cast<ViewersStoryDontFollowController*>(nullptr), "ViewersStoryDontFollowController");
}

}  // namespace orbilan
