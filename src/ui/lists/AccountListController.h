#pragma once

#include <memory>
#include <optional>

#include "host/templates/ControllerRegistry.h"
#include "session/export/ListExport.h"
#include "ui/items/UserItemGridController.h"
#include "ui/lists/AccountListFamily.h"
#include "ui/shell/NextBodyBehaviour.h"

namespace host {
class Element;
class RecyclingListView;
}  // namespace host

namespace orbilan {

// The design the seven account list screens share: the entries taken when the screen starts, revealed in
// batches of DELTA_ITEMS + 1 as the user reaches the bottom, shown through the recycling list around the grid,
// and the closing work run once: on the back action, or for the two sorting screens when destroyed.
class AccountListController : public NextBodyBehaviour {
public:
    static constexpr int DELTA_ITEMS = AccountBatches::DELTA_ITEMS;
    static constexpr const char* EMPTY_LIST_TEMPLATE = "UIPrefabs/ItemsGrid/EmptyList";
    static constexpr const char* BODY_ELEMENT = "Body";
    static constexpr const char* EXPORT_BUTTON = "Content/Body/Export";

    explicit AccountListController(AccountListKind kind) : kind_(kind) {}

    // Set on the template: the grid that receives the rows (the content of a recycling list).
    host::Element* gridTransform = nullptr;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void ClickBackImage() override;
    // What the export button writes: every entry the screen took, in its order.
    ExportTable ExportSnapshot() const;

    bool IsFullList() const { return isFullList; }
    // What the screen took and shows (tests, and the demo's look at the screen).
    const AccountListSnapshot& Snapshot() const { return snapshot_; }
    host::RecyclingListView* ScrollRect() const { return scrollRect; }

    // Registers a member of the family under its class name, with the name its template gives the grid.
    template <class T>
    static void RegisterAs(host::ControllerRegistry& registry, const std::string& name, const std::string& gridField) {
        host::Element* T::*grid = &T::gridTransform;
        RegisterNextBody<T>(registry, name).Field(gridField, grid);
    }

private:
    void ShowEmptyList();
    void BindRow(host::Element& row, size_t index);
    void UnbindRow(host::Element& row);
    void RunClosingWorkOnce();
    void UpdateDashboard(const DashboardCount& count);

    const AccountListKind kind_;
    bool isFullList = false;
    host::RecyclingListView* scrollRect = nullptr;
    host::Element* exportButton_ = nullptr;  // shown while the list has entries
    AccountListSnapshot snapshot_;
    UserRowContext rowContext_;
    // Expires with the screen, so row work that outlives it never writes into its entries.
    std::shared_ptr<const int> entriesAlive_ = std::make_shared<const int>(0);
    bool closingDone_ = false;
};

class NewFollowersController : public AccountListController {
public:
    NewFollowersController() : AccountListController(AccountListKind::NewFollowers) {}
};
class LostFollowersController : public AccountListController {
public:
    LostFollowersController() : AccountListController(AccountListKind::LostFollowers) {}
};
class BlockedYouController : public AccountListController {
public:
    BlockedYouController() : AccountListController(AccountListKind::BlockedYou) {}
};
class NotFollowingBackController : public AccountListController {
public:
    NotFollowingBackController() : AccountListController(AccountListKind::NotFollowingBack) {}
};
class NotFollowingYouBackController : public AccountListController {
public:
    NotFollowingYouBackController() : AccountListController(AccountListKind::NotFollowingYouBack) {}
};
// The sorting screens call their grid gridUserContentTransform.
class ProfileViewersController : public AccountListController {
public:
    ProfileViewersController() : AccountListController(AccountListKind::ProfileViewers) {}
};
class SecretAdmirersController : public AccountListController {
public:
    SecretAdmirersController() : AccountListController(AccountListKind::SecretAdmirers) {}
};

// The family's registrations, for the app's one list.
void RegisterAccountListControllers(host::ControllerRegistry& registry);

}  // namespace orbilan
