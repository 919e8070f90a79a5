#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/async/Cancellation.h"
#include "host/scene/Geometry.h"
#include "host/templates/ControllerRegistry.h"
#include "ui/items/UserItemGridController.h"
#include "ui/shell/NextBodyBehaviour.h"

namespace host {
class Element;
class RecyclingListView;
}  // namespace host

namespace orbilan {

// "SearchUI": every change of the text starts a search and cancels the one in flight, so only the latest
// text fills the grid with its first MAX_RESULTS accounts; the hint shows while the text is empty, and a failed
// search says so above the results it keeps. Searches
// belong to the screen: once it is gone none of them touches anything.
class SearchController : public NextBodyBehaviour {
public:
    static constexpr size_t MAX_RESULTS = 10;
    static constexpr const char* CANCELLED_LINE = "Task was cancelled";

    static void Register(host::ControllerRegistry& registry);

    // Set on the template.
    host::Element* gridUserContentTransform = nullptr;
    host::Element* infoText = nullptr;
    host::Element* scrollBack = nullptr;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void InputFieldChanged(const std::string& name);
    // Closes at once, without the closing slide; the back key does the same.
    void ClickCloseImage();
    void ClickBackImage() override { ClickCloseImage(); }

    // The accounts the grid shows now.
    const std::vector<UserItemData>& Results() const { return results_; }
    bool SearchInFlight() const { return cancellationTokenSource.has_value(); }

private:
    host::Routine SearchUser(std::string name, uint64_t search);
    void ShowResults(const FollowerList& accounts);
    // The card above the results says `text` (the hint, or why the search failed).
    void ShowInfo(const std::string& text);
    void ShowFailure(const std::exception_ptr& failure);

    std::optional<host::CancellationSource> cancellationTokenSource;
    // The latest search; only it may clear cancellationTokenSource.
    uint64_t searchTask = 0;
    host::RecyclingListView* list_ = nullptr;
    std::vector<UserItemData> results_;
    // Renewed with each result set, so rows still at work for the last one never write into the new one.
    std::shared_ptr<const int> resultsAlive_;
    UserRowContext rowContext_;
    // Where the results start under the search field; a failure notice pushes them down for a while.
    host::Vector2 resultsTop_{};
};

}  // namespace orbilan
