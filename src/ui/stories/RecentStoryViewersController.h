#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#include "host/async/Cancellation.h"
#include "host/async/Routine.h"
#include "host/platform/PictureLoader.h"
#include "session/export/ListExport.h"
#include "session/records/StoryItemDD.h"
#include "ui/items/UserItemGridController.h"
#include "ui/shell/NextBodyBehaviour.h"

namespace host {
class Element;
class RecyclingListView;
}  // namespace host

namespace orbilan {

// "RecentStoryViewersUI": one row per viewer per stored story of oldStoriesDD, with the story's picture, the
// viewers listed since the last opening marked new and on top. Its rows are entries shown through a recycling
// list, all revealed at once; the history is saved, and the dashboard's item 5 updated, when it is destroyed.
class RecentStoryViewersController : public NextBodyBehaviour {
public:
    static void Register(host::ControllerRegistry& registry);

    // Set on the template: the content of the recycling list that shows the rows.
    host::Element* gridUserContentTransform = nullptr;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Builds the entries from the history: one per viewer per story, the marked ones on top; clears the marks.
    void LoadStoriesViewers();

    // What the export button writes: every row in the order shown, with its story's moment and its mark.
    ExportTable ExportSnapshot() const;

    bool IsFullList() const { return isFullList; }
    size_t RowCount() const { return rows_.size(); }
    // The account and mark of row `index` (tests and the demo's look at the screen).
    const Follower& RowAccount(size_t index) const;
    bool RowIsNew(size_t index) const { return rows_[index].isNew; }
    const StoryItemDD& RowStory(size_t index) const { return *shown_[rows_[index].story]; }

private:
    host::Routine Open();
    void ShowEmptyList();
    void BindRow(host::Element& row, size_t index);
    void UnbindRow(host::Element& row, size_t index);
    UserItemData& EntryAt(size_t index);
    static const std::shared_ptr<host::Sprite>& Placeholder();

    // A row is a viewer of a story of `shown_`, by position; its set-up state lives in an entry made when the
    // row is first bound, so the screen holds little beyond the history for 10^5 rows.
    struct Row {
        uint32_t story = 0;
        uint32_t viewer = 0;
        bool isNew = false;
    };

    bool isFullList = false;
    host::RecyclingListView* list_ = nullptr;
    host::Element* exportButton_ = nullptr;
    StoryItemDDList shown_;
    std::vector<Row> rows_;
    std::vector<std::unique_ptr<UserItemData>> entries_;
    absl::flat_hash_map<const host::Element*, host::PictureTicket> storyPictures_;
    absl::flat_hash_set<uint32_t> noPicture_;  // stories whose picture could not be had
    bool binding_ = false;
    UserRowContext rowContext_;
    std::shared_ptr<const int> entriesAlive_ = std::make_shared<const int>(0);
    host::CancellationSource stop_;
    // The account whose history this opening merged; nothing is saved into another one's.
    std::optional<int64_t> accountId_;
};

}  // namespace orbilan
