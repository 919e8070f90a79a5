#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/async/Routine.h"
#include "host/templates/Template.h"
#include "service/Instagram.h"
#include "session/export/ListExport.h"
#include "stories/ActiveStoryLists.h"
#include "ui/items/UserItemGridController.h"
#include "ui/shell/NextBodyBehaviour.h"

namespace host {
class Element;
class InputField;
class RecyclingListView;
class ScrollSnapRect;
}  // namespace host

namespace orbilan {

class MenuBarController;

// "ActiveStoryUI": the current stories on a page selector, and for the selected story one of its lists (all
// viewers, viewers not following the user, viewers the user does not follow, followers that did not view it) on a
// tab bar, filtered by name. The lists are taken once, from one analysis run's stories, followers and
// followings; nothing is stored.
class ActiveStoryController : public NextBodyBehaviour {
public:
    static void Register(host::ControllerRegistry& registry);

    // Set on the template.
    host::Element* gridImageContentTransform = nullptr;
    host::Element* gridUserContentTransform = nullptr;
    host::TemplateRef storyTileTemplate;
    host::InputField* inputFieldName = nullptr;
    host::ScrollSnapRect* storySelector = nullptr;
    MenuBarController* listSelector = nullptr;

    void Awake() override;
    void Start() override;
    void Update(double deltaSeconds) override;
    void OnDestroy() override;

    void LoadStoriesImages();
    void ShowList(int selectedStory, int selectedList);
    void FilterFollowersByName(const std::string& name);

    // What the rows show now, in order (tests and the demo's look at the screen).
    std::vector<const Follower*> ShownAccounts() const;
    // What the export button writes: the rows the selected story's tab shows now, in their order.
    ExportTable ExportSnapshot() const;
    bool Ready() const { return ready_; }

private:
    host::Routine Open();
    void PaintTabs(int tab);
    void ShowRows();
    void BindRow(host::Element& row, size_t index);
    void UnbindRow(host::Element& row);

    StoryList stories;
    ActiveStoryLists lists_;
    int selectedStory = 0;
    int selectedList = 0;
    bool ready_ = false;
    // The entries of the list shown, and which of them pass the name filter (followersShowing).
    std::vector<UserItemData> entries_;
    std::vector<size_t> followersShowing;
    host::RecyclingListView* list_ = nullptr;
    host::Element* exportButton_ = nullptr;  // shown while rows are shown
    UserRowContext rowContext_;
    std::shared_ptr<const int> entriesAlive_ = std::make_shared<const int>(0);
};

}  // namespace orbilan
