#include "ui/lists/AccountListController.h"

#include <exception>

#include "host/platform/Log.h"
#include "host/scene/Element.h"
#include "host/scene/Image.h"
#include "host/scene/Text.h"
#include "host/scene/RecyclingListView.h"
#include "host/scene/RevealInBatches.h"
#include "host/templates/TemplateLoader.h"
#include "session/InstagramController.h"
#include "ui/dashboard/AnalysisController.h"
#include "ui/dashboard/ListItemButton.h"
#include "ui/items/AccountRows.h"
#include "ui/lists/AccountListExport.h"
#include "ui/profile/OtherUserController.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/ScreenServices.h"
#include "ui/util/ExportAction.h"

namespace orbilan {

void AccountListController::Awake() {
    if (gridTransform) scrollRect = gridTransform->GetComponentInParent<host::RecyclingListView>();
    exportButton_ = BindExportButton(*this, EXPORT_BUTTON, [this] { return ExportSnapshot(); });
}

ExportTable AccountListController::ExportSnapshot() const {
    return ExportTableOf(snapshot_, IScreenServices::Of(*this).Session());
}

void AccountListController::Start() {
    IScreenServices& services = IScreenServices::Of(*this);
    InstagramController& session = services.Session();
    snapshot_ = TakeAccountListSnapshot(kind_, session);
    isFullList = snapshot_.IsFullList();
    if (!isFullList || !scrollRect) {
        ShowEmptyList();
        return;
    }
    if (exportButton_) exportButton_->SetActive(true);

    rowContext_ = AccountRowContext(*this);

    scrollRect->bindRow = [this](host::Element& row, size_t index) { BindRow(row, index); };
    scrollRect->unbindRow = [this](host::Element& row, size_t) { UnbindRow(row); };
    scrollRect->SetCount(0);
    StartRoutine(host::RevealInBatches(*scrollRect, snapshot_.batches.Size(), AccountBatches::BATCH_SIZE,
                                       [this](size_t, size_t end) { snapshot_.batches.RevealUpTo(end); }));
}

void AccountListController::ShowEmptyList() {
    host::Element* body = GetElement().Find(std::string("Content/") + BODY_ELEMENT);
    if (!body) body = &GetElement();
    IScreenServices::Of(*this).Templates().Instantiate(EMPTY_LIST_TEMPLATE, *body, "EmptyList");
}

void AccountListController::BindRow(host::Element& row, size_t index) {
    if (auto* item = row.GetComponent<UserItemGridController>()) {
        item->context = &rowContext_;
        item->Bind(snapshot_.batches.Entry(index), entriesAlive_);
    }
}

void AccountListController::UnbindRow(host::Element& row) {
    if (auto* item = row.GetComponent<UserItemGridController>()) item->Unbind();
}

void AccountListController::ClickBackImage() {
    Close();
    if (!ClosesWhenDestroyed(kind_)) RunClosingWorkOnce();
}

void AccountListController::OnDestroy() {
    if (ClosesWhenDestroyed(kind_)) RunClosingWorkOnce();
    entriesAlive_.reset();
}

void AccountListController::RunClosingWorkOnce() {
    if (closingDone_ || !isFullList || !HasClosingWork(kind_)) return;
    closingDone_ = true;
    IScreenServices& services = IScreenServices::Of(*this);
    if (std::optional<DashboardCount> count = RunClosingWork(snapshot_, services.Session(), services.Log())) {
        UpdateDashboard(*count);
    }
}

// Only a dashboard that is the current body learns the new count; any other body is left alone.
void AccountListController::UpdateDashboard(const DashboardCount& count) {
    host::Element* body = CanvasController::Of(*this).GetCurrentBodyUI();
    auto* dashboard = body ? body->GetComponent<AnalysisController>() : nullptr;
    if (!dashboard) return;
    ListItemButton* item = count.tab == DashboardCount::Tab::Analysis ? dashboard->GetAnalysisItem(count.index)
                                                                      : dashboard->GetEngagementItem(count.index);
    if (item) {
        item->SetPointValue(count.value);
        item->ShowPoint(false);
    }
    dashboard->CheckTabsPoints();
}

void RegisterAccountListControllers(host::ControllerRegistry& registry) {
    AccountListController::RegisterAs<NewFollowersController>(registry, "NewFollowersController", "gridTransform");
    AccountListController::RegisterAs<LostFollowersController>(registry, "LostFollowersController", "gridTransform");
    AccountListController::RegisterAs<BlockedYouController>(registry, "BlockedYouController", "gridTransform");
    AccountListController::RegisterAs<NotFollowingBackController>(registry, "NotFollowingBackController",
                                                                  "gridTransform");
    AccountListController::RegisterAs<NotFollowingYouBackController>(registry, "NotFollowingYouBackController",
                                                                     "gridTransform");
    AccountListController::RegisterAs<ProfileViewersController>(registry, "ProfileViewersController",
                                                                "gridUserContentTransform");
    AccountListController::RegisterAs<SecretAdmirersController>(registry, "SecretAdmirersController",
                                                                "gridUserContentTransform");
    registry.Register<UserItemGridController>("UserItemGridController")
        .Field("button", &UserItemGridController::button)
        .Field("countText", &UserItemGridController::countText)
        .Field("userNameText", &UserItemGridController::userNameText)
        .Field("fullNameText", &UserItemGridController::fullNameText)
        .Field("profileImage", &UserItemGridController::profileImage)
        .Field("storyThumbnail", &UserItemGridController::storyThumbnail)
        .Field("isNewImage", &UserItemGridController::isNewImage)
        .Method("ClickUser", &UserItemGridController::ClickUser);
}

}  // namespace orbilan
