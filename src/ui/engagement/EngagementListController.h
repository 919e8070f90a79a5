#pragma once

#include <memory>
#include <string>
#include <vector>

#include "session/export/ListExport.h"
#include "ui/items/UserItemData.h"
#include "ui/items/UserItemGridController.h"
#include "ui/shell/NextBodyBehaviour.h"

namespace host {
class ControllerRegistry;
class Element;
class Image;
class RecyclingListView;
class Text;
}  // namespace host

namespace orbilan {

// The four engagement screens: a list of accounts taken from the session's engagement results when the screen
// starts, shown through the recycling list, with its empty notice, export and the notice that figures may be
// incomplete. The deleted-likes and removed-tags screens hand their "New" marks back when they go; each screen
// then writes its count back to its dashboard entry. Main thread.
class EngagementListController : public NextBodyBehaviour {
public:
    enum class Kind { TopLikers, GhostFollowers, DeletedLikesComments, LikedNotFollowed, RemovedTags };

    explicit EngagementListController(Kind kind) : kind_(kind) {}

    // Set on the template.
    host::Element* gridTransform = nullptr;  // the content of the recycling list
    host::Element* partialNotice = nullptr;
    host::Text* descriptionText = nullptr;     // the likers screen: its text follows the tab
    std::vector<host::Element*> tabImages;     // the likers screen: top likers, ghost followers

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The likers screen's tabs: 0 top likers, 1 ghost followers.
    void ClickTab(int tab);

    ExportTable ExportSnapshot() const;
    Kind Shown() const { return kind_; }
    const std::vector<UserItemData>& Entries() const { return entries_; }
    host::RecyclingListView* List() const { return list_; }
    // One line for the headless demo: "Who liked your posts: 57 accounts, 212 ghost followers".
    std::string Describe() const;

private:
    void Show(Kind kind);
    void Fill(Kind kind);
    std::string Text(const std::string& key) const;

    Kind kind_;
    host::RecyclingListView* list_ = nullptr;
    host::Element* exportButton_ = nullptr;
    host::Element* emptyNotice_ = nullptr;
    std::vector<UserItemData> entries_;
    UserRowContext rowContext_;
    std::shared_ptr<const int> entriesAlive_ = std::make_shared<const int>(0);
};

class UserWhoHaveLikedYouController : public EngagementListController {
public:
    UserWhoHaveLikedYouController() : EngagementListController(Kind::TopLikers) {}
};
class UsersWhoHaveDeletedLikesController : public EngagementListController {
public:
    UsersWhoHaveDeletedLikesController() : EngagementListController(Kind::DeletedLikesComments) {}
};
class ILikeButDontFollowController : public EngagementListController {
public:
    ILikeButDontFollowController() : EngagementListController(Kind::LikedNotFollowed) {}
};
class DeletedTaggedPostController : public EngagementListController {
public:
    DeletedTaggedPostController() : EngagementListController(Kind::RemovedTags) {}
};

void RegisterEngagementScreens(host::ControllerRegistry& registry);

}  // namespace orbilan
