#include "ui/search/SearchController.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "host/platform/Log.h"
#include "host/scene/Element.h"
#include "host/scene/Image.h"
#include "host/scene/RecyclingListView.h"
#include "host/scene/Text.h"
#include "session/InstagramController.h"
#include "ui/items/AccountRows.h"
#include "ui/profile/OtherUserController.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/ScreenServices.h"

namespace orbilan {

void SearchController::Register(host::ControllerRegistry& registry) {
    RegisterNextBody<SearchController>(registry, "SearchController")
        .Field("gridUserContentTransform", &SearchController::gridUserContentTransform)
        .Field("infoText", &SearchController::infoText)
        .Field("scrollBack", &SearchController::scrollBack)
        .Method("InputFieldChanged", &SearchController::InputFieldChanged)
        .Method("ClickCloseImage", &SearchController::ClickCloseImage);
}

void SearchController::Awake() {
    if (gridUserContentTransform) list_ = gridUserContentTransform->GetComponentInParent<host::RecyclingListView>();
}

void SearchController::Start() {
    rowContext_ = AccountRowContext(*this);
    if (list_) {
        list_->bindRow = [this](host::Element& row, size_t index) {
            if (auto* item = row.GetComponent<UserItemGridController>()) {
                item->context = &rowContext_;
                item->Bind(results_[index], resultsAlive_);
            }
        };
        list_->unbindRow = [](host::Element& row, size_t) {
            if (auto* item = row.GetComponent<UserItemGridController>()) item->Unbind();
        };
    }
    if (infoText) infoText->SetActive(true);
    if (scrollBack) scrollBack->SetActive(false);
}

void SearchController::OnDestroy() {
    // The search in flight ends with the screen.
    if (cancellationTokenSource) cancellationTokenSource->Cancel();
    resultsAlive_.reset();
}

void SearchController::InputFieldChanged(const std::string& name) {
    if (name.empty()) {
        if (infoText) infoText->SetActive(true);
        if (scrollBack) scrollBack->SetActive(false);
    }
    if (cancellationTokenSource) cancellationTokenSource->Cancel();
    StartRoutine(SearchUser(name, ++searchTask));
}

host::Routine SearchController::SearchUser(std::string name, uint64_t search) {
    cancellationTokenSource.emplace();
    const host::CancellationToken cancelled = cancellationTokenSource->Token();
    host::Log& log = IScreenServices::Of(*this).Log();

    FollowerList accounts;
    bool failed = false;
    try {
        host::Task<FollowerList> found = IScreenServices::Of(*this).Session().SearchUser(name);
        accounts = co_await std::move(found);
    } catch (const std::exception& e) {
        failed = true;
        log.Warning(std::string("SearchUser failed: ") + e.what());
    }
    if (cancelled.IsCancelled()) {
        log.Chatter(host::LogLevel::Error, CANCELLED_LINE);
        co_return;
    }
    // A failed search leaves the grid as it was.
    if (!failed) {
        ShowResults(accounts);
        // The empty text's answer never hides the hint.
        if (!name.empty()) {
            if (infoText) infoText->SetActive(false);
            if (scrollBack) scrollBack->SetActive(true);
        }
    }
    if (search == searchTask) cancellationTokenSource.reset();
}

void SearchController::ShowResults(const FollowerList& accounts) {
    if (list_) list_->SetCount(0);
    results_.clear();
    resultsAlive_ = std::make_shared<const int>(0);
    const size_t shown = std::min(accounts.size(), MAX_RESULTS);
    results_.reserve(shown);
    for (size_t i = 0; i < shown; ++i) {
        UserItemData data;
        data.follower = accounts[i];
        results_.push_back(std::move(data));
    }
    if (list_) {
        list_->SetCount(results_.size());
        list_->SetVerticalNormalizedPosition(1.0f);
    }
}

void SearchController::ClickCloseImage() { CanvasController::Of(*this).PopNextBodyUI(GetElement()); }

}  // namespace orbilan
