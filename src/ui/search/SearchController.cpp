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
#include "ui/localization/LocalizationManager.h"
#include "ui/localization/LocalizedText.h"
#include "ui/profile/OtherUserController.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/ScreenServices.h"
#include "ui/util/FailureText.h"

namespace orbilan {

namespace {
constexpr const char* INFO_KEY = "SEARCH_UI.INFO";
constexpr const char* FAILED_KEY = "SEARCH_UI.FAILED";
// Between the failure notice and the results kept below it.
constexpr float NOTICE_GAP = 16.0f;
}  // namespace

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
    if (scrollBack) {
        scrollBack->SetActive(false);
        resultsTop_ = scrollBack->Rect().OffsetMax();
    }
}

void SearchController::OnDestroy() {
    // The search in flight ends with the screen.
    if (cancellationTokenSource) cancellationTokenSource->Cancel();
    resultsAlive_.reset();
}

void SearchController::InputFieldChanged(const std::string& name) {
    if (name.empty()) {
        ShowInfo(IScreenServices::Of(*this).Localization().GetLocalizedValue(INFO_KEY));
        if (scrollBack) {
            scrollBack->SetActive(false);
            scrollBack->Rect().SetOffsetMax(resultsTop_);
        }
    }
    if (cancellationTokenSource) cancellationTokenSource->Cancel();
    StartRoutine(SearchUser(name, ++searchTask));
}

host::Routine SearchController::SearchUser(std::string name, uint64_t search) {
    cancellationTokenSource.emplace();
    const host::CancellationToken cancelled = cancellationTokenSource->Token();
    host::Log& log = IScreenServices::Of(*this).Log();

    FollowerList accounts;
    std::exception_ptr failure;
    try {
        host::Task<FollowerList> found = IScreenServices::Of(*this).Session().SearchUser(name);
        accounts = co_await std::move(found);
    } catch (const std::exception& e) {
        failure = std::current_exception();
        log.Warning(std::string("SearchUser failed: ") + e.what());
    }
    if (cancelled.IsCancelled()) {
        log.Chatter(host::LogLevel::Error, CANCELLED_LINE);
        co_return;
    }
    if (failure) {
        // The grid keeps the last results, below the notice; the hint would say nothing was typed.
        if (!name.empty()) ShowFailure(failure);
    } else {
        ShowResults(accounts);
        // The empty text's answer never hides the hint.
        if (!name.empty()) {
            if (infoText) infoText->SetActive(false);
            if (scrollBack) {
                scrollBack->SetActive(true);
                scrollBack->Rect().SetOffsetMax(resultsTop_);
            }
        }
    }
    if (search == searchTask) cancellationTokenSource.reset();
}

void SearchController::ShowInfo(const std::string& text) {
    if (!infoText) return;
    infoText->SetActive(true);
    std::vector<host::Text*> texts;
    infoText->GetComponentsInChildren(texts, true);
    if (texts.empty()) return;
    // The template's own text is filled once; from now on the screen says what it has to say.
    if (auto* localized = texts.front()->GetElement().GetComponent<LocalizedText>()) localized->SetEnabled(false);
    texts.front()->SetText(text);
}

void SearchController::ShowFailure(const std::exception_ptr& failure) {
    LocalizationManager& localization = IScreenServices::Of(*this).Localization();
    std::string text = localization.GetLocalizedValue(FAILED_KEY);
    if (const std::string reason = FailureText(localization, failure); !reason.empty()) text += " " + reason;
    ShowInfo(text);
    if (!scrollBack || !scrollBack->ActiveSelf() || !infoText) return;
    // Results shown before stay, moved below the notice.
    const float overlap = scrollBack->WorldRect().Top() - (infoText->WorldRect().Bottom() - NOTICE_GAP);
    if (overlap > 0.0f) {
        const host::Vector2 top = scrollBack->Rect().OffsetMax();
        scrollBack->Rect().SetOffsetMax({top.x, top.y - overlap});
    }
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
