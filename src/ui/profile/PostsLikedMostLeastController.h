#pragma once

#include <array>
#include <vector>

#include "host/async/Routine.h"
#include "service/models/Media.h"
#include "ui/shell/NextBodyBehaviour.h"

namespace host {
class Animator;
class Element;
class RecyclingListView;
}  // namespace host

namespace orbilan {

// "PostsLikedMostLeastUI": the account's 20 most and 20 least liked posts on two tabs, once the background
// post download has ended. Each tab's rows are made the first time the tab shows, from a ranking copied once.
class PostsLikedMostLeastController : public NextBodyBehaviour {
public:
    static void Register(host::ControllerRegistry& registry);

    static constexpr size_t COUNT_MAX = 20;
    static constexpr const char* TAB_PARAMETER = "TabId";

    host::Animator* barAnimator = nullptr;
    std::vector<host::RecyclingListView*> grids;
    host::Element* body = nullptr;

    void Start() override;
    void ClickTab(int id);
    void ShowMost();
    void ShowLeast();

    int TabId() const { return tabId; }
    // The posts each tab shows.
    const std::vector<Media>& Shown(int tab) const { return shown_[tab == 0 ? 0 : 1]; }
    bool IsRanked() const { return ranked_; }

private:
    host::Routine StartRoutineSteps();
    void ShowTabPage(int id);
    void Show(int tab, std::vector<Media>& pending);
    void CloseLoadingPopUp();

    int tabId = 0;
    std::vector<Media> mediasMost;
    std::vector<Media> mediasLeast;
    std::array<std::vector<Media>, 2> shown_;
    bool ranked_ = false;
};

}  // namespace orbilan
