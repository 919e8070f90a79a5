/*
 * Fills one recycling list with accounts taken from the session's engagement results, according to
 * the kind the screen was built with. Start hooks up the row callbacks and calls Show, which
 * empties the list, has Fill rebuild entries_ and then gives the list its new size; a change of
 * tab runs the same path again. Rows, the empty notice and the export's New marks follow entries_,
 * while the counts written to the dashboard are read from the session. OnDestroy unhooks the
 * callbacks before it reports back.
 */
#include "ui/engagement/EngagementListController.h"

#include <chrono>
#include <exception>

#include "host/platform/Log.h"
#include "host/scene/Element.h"
#include "host/scene/Image.h"
#include "host/scene/RecyclingListView.h"
#include "host/scene/Text.h"
#include "host/templates/ControllerRegistry.h"
#include "host/templates/TemplateLoader.h"
#include "session/InstagramController.h"
#include "session/export/EngagementExport.h"
#include "ui/dashboard/AnalysisController.h"
#include "ui/dashboard/ListItemButton.h"
#include "ui/items/AccountRows.h"
#include "ui/localization/DateText.h"
#include "ui/localization/LocalizationManager.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/ScreenServices.h"
#include "ui/util/ExportAction.h"
#include "ui/util/UtilTools.h"

namespace orbilan {
namespace {

constexpr const char* EMPTY_LIST_TEMPLATE = "UIPrefabs/ItemsGrid/EmptyList";
// The selected tab keeps its chip; the other shows its label only.
constexpr float UNSELECTED_TAB_ALPHA = 0.0f;

std::chrono::system_clock::time_point FromSeconds(int64_t seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

UserItemData EntryOf(const FollowerPtr& account) {
    UserItemData entry;
    entry.follower = account;
    return entry;
}

// Caps instead of wrapping: 3,000,000,000 becomes 2,147,483,647, where a bare cast would turn
// negative.
int32_t CountOf(size_t n) { return static_cast<int32_t>(std::min<size_t>(n, INT32_MAX)); }

}  // namespace

// gridTransform is the content inside the list, so the list is found by searching up through its
// parents. If none is found, list_ stays null and the code below skips the list work. The export
// button gets a callback, so the table is built when that runs and not here.
void EngagementListController::Awake() {
    if (gridTransform) list_ = gridTransform->GetComponentInParent<host::RecyclingListView>();
    exportButton_ = BindExportButton(*this, "Content/Body/Export", [this] { return ExportSnapshot(); });
}

void EngagementListController::Start() {
    rowContext_ = AccountRowContext(*this);
    if (list_) {
        // Captures this and reads entries_ by position at the time of the call, which is why
        // OnDestroy has to clear it. The index test keeps a request past the end from reading
        // outside the vector.
        list_->bindRow = [this](host::Element& row, size_t index) {
            if (auto* item = row.GetComponent<UserItemGridController>(); item && index < entries_.size()) {
                // Rows get a pointer to the member, not a copy, so rowContext_ must be filled
                // before the first bind and must stay in place while rows use it.
                item->context = &rowContext_;
                item->Bind(entries_[index], entriesAlive_);
            }
        };
        list_->unbindRow = [](host::Element& row, size_t) {
            if (auto* item = row.GetComponent<UserItemGridController>()) item->Unbind();
        };
    }
    // Read once at the start; a change of tab does not look at the flag again.
    if (partialNotice) partialNotice->SetActive(IScreenServices::Of(*this).Session().engagement.partial);
    // Calls Show directly, since ClickTab would do nothing for the kind already set by the
    // constructor.
    Show(kind_);
}

std::string EngagementListController::Text(const std::string& key) const {
    return IScreenServices::Of(*this).Localization().GetLocalizedValue(key);
}

// Any value other than 1 means top likers. Pressing the tab already shown is ignored, so the list
// is not rebuilt.
void EngagementListController::ClickTab(int tab) {
    const Kind wanted = tab == 1 ? Kind::GhostFollowers : Kind::TopLikers;
    if (wanted != kind_) Show(wanted);
}

void EngagementListController::Show(Kind kind) {
    kind_ = kind;
    // The list drops to no rows before Fill clears entries_ and gets its real count as the last
    // step, so it is not showing entries while the vector is being rebuilt.
    if (list_) list_->SetCount(0);
    // The rows of the list shown before may still be loading for their entries.
    entriesAlive_ = std::make_shared<const int>(0);
    Fill(kind);
    for (size_t i = 0; i < tabImages.size(); ++i) {
        if (auto* image = tabImages[i] ? tabImages[i]->GetComponent<host::Image>() : nullptr) {
            // True when the tab's position and the kind agree. With ghost followers shown, i = 0
            // gives false == true, unselected, and i = 1 gives true == true, selected.
            const bool selected = (i == 1) == (kind == Kind::GhostFollowers);
            image->SetAlpha(selected ? 1.0f : UNSELECTED_TAB_ALPHA);
        }
    }
    // Without tab images the description is left as the template set it, as there is no second
    // kind to describe.
    if (descriptionText && !tabImages.empty()) {
        descriptionText->SetText(Text(kind == Kind::GhostFollowers ? "USERWHOHAVELIKEDYOU_UI.GHOSTS_DESCRIPTION"
                                                                   : "USERWHOHAVELIKEDYOU_UI.DESCRIPTION"));
    }
    const bool empty = entries_.empty();
    if (exportButton_) exportButton_->SetActive(!empty);
    // The notice is created the first time a list turns out empty and kept afterwards; later calls
    // only switch it on or off, for example when one tab is empty and the other is not.
    if (empty && !emptyNotice_) {
        host::Element* body = GetElement().Find("Content/Body");
        emptyNotice_ = &IScreenServices::Of(*this).Templates().Instantiate(EMPTY_LIST_TEMPLATE, body ? *body : GetElement(),
                                                                         "EmptyList");
    }
    if (emptyNotice_) emptyNotice_->SetActive(empty);
    if (list_) list_->SetCount(entries_.size());
}

// Copies figures and finished texts into entries_, so a later change of language or results shows
// only after another fill. Which figure goes into count depends on the kind: likes given, posts
// seen or posts liked.
void EngagementListController::Fill(Kind kind) {
    const EngagementResults& results = IScreenServices::Of(*this).Session().engagement;
    const std::string language = IScreenServices::Of(*this).Localization().GetCurrentLanguageLocalizationSufix();
    entries_.clear();
    // The returned pointer is valid only until the next push_back, which may move the vector's
    // storage. Each loop therefore finishes one entry before adding another.
    auto add = [&](const FollowerPtr& account) {
        entries_.push_back(EntryOf(account));
        return &entries_.back();
    };
    switch (kind) {
        case Kind::TopLikers:
            entries_.reserve(results.topLikers.size());
            for (const LikerRank& row : results.topLikers) {
                add(row.account)->count = UtilTools::IntToStrigChar3(row.likes);
            }
            break;
        case Kind::GhostFollowers:
            entries_.reserve(results.ghosts.size());
            for (const GhostFollower& row : results.ghosts) {
                add(row.account)->count = UtilTools::IntToStrigChar3(row.postsSeen);
            }
            break;
        case Kind::LikedNotFollowed:
            for (const LikedOwner& row : results.likedNotFollowed) {
                add(row.account)->count = UtilTools::IntToStrigChar3(row.posts);
            }
            break;
        case Kind::DeletedLikesComments: {
            const std::string like = Text("USERWHOHAVEDELETEDLIKESCOMMENTS_UI.LIKE");
            const std::string comment = Text("USERWHOHAVEDELETEDLIKESCOMMENTS_UI.COMMENT");
            for (const DeletedEngagement& row : results.deleted) {
                UserItemData* entry = add(row.account);
                // The line under the name says what went and when, in place of the full name.
                entry->fullName = (row.kind == GoneEngagement::Kind::Like ? like : comment) + " · " +
                                  LocalDateText(FromSeconds(row.at), language);
                entry->isNew = row.isNew;
                // The row's picture field is reused here for the result's thumbnail.
                entry->storyPictureUrl = row.thumbnail;
            }
            break;
        }
        case Kind::RemovedTags: {
            const std::string missing = Text("DELETEDTAGGEDPOST_UI.MISSING");
            for (const RemovedTag& row : results.removedTags) {
                UserItemData* entry = add(row.owner);
                entry->fullName = missing + " " + LocalDateText(FromSeconds(row.missingSince), language);
                entry->isNew = row.isNew;
                entry->storyPictureUrl = row.thumbnail;
            }
            break;
        }
    }
}

// The screen lists the session's results as they are, in their order, so the export reads them the same way;
// the New marks are the ones shown.
ExportTable EngagementListController::ExportSnapshot() const {
    // The two enums are matched by name, so their numeric orders may differ. A new Kind needs a
    // case here, or it would export as top likers.
    EngagementList list = EngagementList::TopLikers;
    switch (kind_) {
        case Kind::TopLikers: list = EngagementList::TopLikers; break;
        case Kind::GhostFollowers: list = EngagementList::GhostFollowers; break;
        case Kind::DeletedLikesComments: list = EngagementList::DeletedLikesComments; break;
        case Kind::LikedNotFollowed: list = EngagementList::LikedNotFollowed; break;
        case Kind::RemovedTags: list = EngagementList::RemovedTags; break;
    }
    ExportTable table = EngagementTable(list, IScreenServices::Of(*this).Session().engagement);
    // The table is built from the session now, while entries_ keeps the marks copied at fill time.
    // Rows are paired by position, and the double bound covers differing lengths: with 10 rows and
    // 8 entries, the last two keep the table's own marks.
    for (size_t i = 0; i < table.rows.size() && i < entries_.size(); ++i) {
        if (table.hasNewMark) table.rows[i].isNew = entries_[i].isNew;
    }
    return table;
}

// Ghost followers has no branch, so both tabs of the likers screen give the same WhoLikedYou line.
std::string EngagementListController::Describe() const {
    EngagementScreen screen = EngagementScreen::WhoLikedYou;
    if (kind_ == Kind::DeletedLikesComments) screen = EngagementScreen::DeletedLikesComments;
    if (kind_ == Kind::LikedNotFollowed) screen = EngagementScreen::LikedNotFollowed;
    if (kind_ == Kind::RemovedTags) screen = EngagementScreen::RemovedTags;
    return EngagementLine(screen, IScreenServices::Of(*this).Session().engagement);
}

void EngagementListController::OnDestroy() {
    // The token and the callbacks go first, because bindRow captures this and must not be called
    // once the controller is gone.
    entriesAlive_.reset();
    if (list_) {
        list_->bindRow = nullptr;
        list_->unbindRow = nullptr;
    }
    IScreenServices& services = IScreenServices::Of(*this);
    InstagramController& session = services.Session();
    // Whatever the screen listed is no longer new; the marks go even when the file cannot take them (logged).
    try {
        if (kind_ == Kind::DeletedLikesComments) session.MarkDeletedEngagementSeen();
        if (kind_ == Kind::RemovedTags) session.MarkRemovedTagsSeen();
    } catch (const std::exception& e) {
        services.Log().Error(std::string("Engagement marks not saved: ") + e.what());
    }
    // The count can be written only when the current body is the dashboard. Otherwise the method
    // ends here, with the marks already handled above.
    host::Element* body = CanvasController::Of(*this).GetCurrentBodyUI();
    auto* dashboard = body ? body->GetComponent<AnalysisController>() : nullptr;
    if (!dashboard) return;
    // These defaults serve both tabs of the likers screen. With 57 likers and 212 ghosts the entry
    // gets 57, even if the ghost tab was open at the end.
    int index = AnalysisController::WHO_LIKED_YOU;
    size_t value = session.engagement.topLikers.size();
    if (kind_ == Kind::DeletedLikesComments) {
        index = AnalysisController::DELETED_LIKES_COMMENTS;
        value = session.engagement.deleted.size();
    } else if (kind_ == Kind::LikedNotFollowed) {
        index = AnalysisController::I_LIKE_BUT_DONT_FOLLOW;
        value = session.engagement.likedNotFollowed.size();
    } else if (kind_ == Kind::RemovedTags) {
        index = AnalysisController::DELETED_TAGGED_POST;
        value = session.engagement.removedTags.size();
    }
    if (ListItemButton* item = dashboard->GetEngagementItem(index)) {
        item->SetPointValue(CountOf(value));
        item->ShowPoint(false);
    }
    // Called last, after the entry's point has been hidden, so the tabs are checked against the
    // new state.
    dashboard->CheckTabsPoints();
}

// The members belong to the base class, so &T::gridTransform has the type of a pointer to a member
// of EngagementListController. Assigning it to a local typed with T:: converts it to the
// registered class. The T* argument only carries the type and is never dereferenced, so null is
// enough.
void RegisterEngagementScreens(host::ControllerRegistry& registry) {
    auto registerAs = [&registry]<class T>(T*, const char* name) {
        host::Element* T::*grid = &T::gridTransform;
        host::Element* T::*partial = &T::partialNotice;
        host::Text* T::*description = &T::descriptionText;
        std::vector<host::Element*> T::*tabs = &T::tabImages;
        void (T::*clickTab)(int) = &T::ClickTab;
        RegisterNextBody<T>(registry, name)
            .Field("gridTransform", grid)
            .Field("partialNotice", partial)
            .Field("descriptionText", description)
            .Field("tabImages", tabs)
            .Method("ClickTab", clickTab);
    };
    registerAs(static_cast<UserWhoHaveLikedYouController*>(nullptr), "UserWhoHaveLikedYouController");
    registerAs(static_cast<UsersWhoHaveDeletedLikesController*>(nullptr), "UsersWhoHaveDeletedLikesController");
    registerAs(static_cast<ILikeButDontFollowController*>(nullptr), "ILikeButDontFollowController");
    registerAs(static_cast<DeletedTaggedPostController*>(nullptr), "DeletedTaggedPostController");
}

}  // namespace orbilan
