#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "session/export/ListExport.h"
#include "ui/items/UserItemData.h"
#include "ui/items/UserItemGridController.h"
#include "ui/shell/NextBodyBehaviour.h"

namespace host {
class ControllerRegistry;
class Element;
class RecyclingListView;
}  // namespace host

namespace orbilan {

// The four screens opened from "MyStoriesUI": the two rankings of the story viewers and the two viewer
// histories. Each takes its entries when it starts (the ranking, or the history sorted in the session with the
// marked entries first), shows them through the recycling list around its grid, clears a history entry's mark
// as the entry is revealed, and when it goes writes its count back to its entry on the my-stories screen.
class ViewerListController : public NextBodyBehaviour {
public:
    enum class Kind { MostViewers, LeastViewers, HiddenViewers, NotFollowedViewers };
    static constexpr int DELTA_ITEMS = 21;
    static constexpr size_t MAX_RANKED = 50;

    explicit ViewerListController(Kind kind) : kind_(kind) {}

    // Set on the template: the grid that receives the rows (the content of a recycling list).
    host::Element* gridUserContentTransform = nullptr;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // What the export button writes: every entry in the order shown, revealed or not, with the ranking's counts
    // or the history's moments and marks.
    ExportTable ExportSnapshot() const;

    bool IsFullList() const { return isFullList; }
    // The entries revealed so far are the list's count; tests read them.
    const std::vector<UserItemData>& Entries() const { return entries_; }
    size_t Revealed() const { return revealed_; }
    host::RecyclingListView* List() const { return scrollRect; }

private:
    void TakeRanking();
    void TakeHistory();
    void Reveal(size_t end);
    void ShowEmptyList();

    const Kind kind_;
    bool isFullList = false;
    host::RecyclingListView* scrollRect = nullptr;
    std::vector<UserItemData> entries_;
    // Beside each entry: its count (rankings) or when it was stored (histories).
    std::vector<int32_t> counts_;
    std::vector<std::chrono::system_clock::time_point> stored_;
    host::Element* exportButton_ = nullptr;
    // The mark each history entry's new marker comes from, cleared on the account once the entry is revealed.
    bool Follower::*mark_ = nullptr;
    size_t revealed_ = 0;
    UserRowContext rowContext_;
    std::shared_ptr<const int> entriesAlive_ = std::make_shared<const int>(0);
};

class UsersViewedStoryMostController : public ViewerListController {
public:
    UsersViewedStoryMostController() : ViewerListController(Kind::MostViewers) {}
};
class UsersViewedStoryLeastController : public ViewerListController {
public:
    UsersViewedStoryLeastController() : ViewerListController(Kind::LeastViewers) {}
};
class HiddenStoryViewersNotFollowersController : public ViewerListController {
public:
    HiddenStoryViewersNotFollowersController() : ViewerListController(Kind::HiddenViewers) {}
};
class ViewersStoryDontFollowController : public ViewerListController {
public:
    ViewersStoryDontFollowController() : ViewerListController(Kind::NotFollowedViewers) {}
};

void RegisterViewerListControllers(host::ControllerRegistry& registry);

}  // namespace orbilan
