#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/async/Routine.h"
#include "host/platform/PictureLoader.h"
#include "service/models/User.h"
#include "session/AccountHistory.h"
#include "ui/profile/HistorySection.h"
#include "ui/profile/OtherUserPager.h"
#include "ui/profile/PostGrid.h"
#include "ui/shell/NextBodyBehaviour.h"

namespace host {
class Element;
class Image;
class RecyclingListView;
class Text;
}  // namespace host

namespace orbilan {

class CanvasController;

// "OtherUserUI": any account's profile, its relation to the user, its statistics and, for an account the user
// may see, its posts page by page as the grid reaches its bottom. Everything it starts stops with it.
class OtherUserController : public NextBodyBehaviour {
public:
    static void Register(host::ControllerRegistry& registry);
    // Pushes "OtherUserUI" and hands it the user name, as an account row does.
    static OtherUserController* Open(CanvasController& canvas, const std::string& username);

    static constexpr int DELTA_POST = OtherUserPager::DELTA_POST;

    host::Text* userNameText = nullptr;
    host::Image* profileImage = nullptr;
    host::Text* nameText = nullptr;
    host::Text* descriptionText = nullptr;
    host::Text* numberFollowersText = nullptr;
    host::Text* numberFollowingText = nullptr;
    host::Text* engagementRateNumberText = nullptr;
    host::Text* averageLikesNumberText = nullptr;
    host::Text* followerRatioNumberText = nullptr;
    host::Element* followingInfoImage = nullptr;
    host::Text* followingInfoText = nullptr;
    host::RecyclingListView* scrollRect = nullptr;
    host::Element* gridTransform = nullptr;
    host::Element* userPrivate = nullptr;
    host::Element* loading = nullptr;
    // Shown instead of the profile when the account cannot be fetched.
    host::Element* userUnavailable = nullptr;
    // "Your history with NAME": the account's timeline events and the stored stories it viewed; hidden when there
    // is nothing of either (also for an account whose profile is unavailable). Each
    // value's parent is its row, hidden when the value is empty.
    host::Element* historySection = nullptr;
    host::Text* historyTitleText = nullptr;
    // One line an event, newest first; its row grows with the lines.
    host::Text* historyEventsText = nullptr;
    host::Text* historyStoriesText = nullptr;
    // What sits under the section's place; moved down by the section's height when it is shown.
    std::vector<host::Element*> belowHistory;

    void Awake() override;
    void Start() override;
    void Update(double deltaSeconds) override;
    void OnDestroy() override;

    void SetData(const std::string& username);
    // Fills and shows the history section (rows with an empty value hidden) and moves what follows it down.
    void ShowHistoryTexts(const std::string& username, const HistorySectionTexts& texts);
    void ClickOpenPopUp(const std::string& name);

    const std::optional<User>& GetUser() const { return user; }
    // The account could not be fetched (not found, or the service failed): the screen says so.
    bool IsUnavailable() const { return unavailable_; }
    const PostGrid& Grid() const { return grid_; }
    bool IsMoreAvailable() const { return pager_ && pager_->IsMoreAvailable(); }
    // Every page the account has is in the grid (or it has none to show).
    bool AllPostsShown() const {
        return pager_ && pager_->IsLoaded() && !pager_->IsMoreAvailable() && !pager_->IsFetchingPage();
    }

private:
    host::Routine LoadUserData(std::string username);
    void ShowUserData();
    // Reads the account's timeline and starts counting the stored stories it viewed.
    void StartHistory(int64_t accountId);
    host::Routine FinishHistory(std::unique_ptr<AccountHistoryScan> scan);
    void ShowHistory(const AccountHistory& history);
    // Destroys one of the elements the section moves, and forgets it.
    void DestroyPart(host::Element*& element);
    void ShowUnavailable();
    void FirstMediasLoaded(const Page<Media>& first);
    void ShowStatistics(const Page<Media>& first);
    // Closes the loading pop-up this screen opened, and no other pop-up.
    void CloseLoadingPopUp();
    bool GridAtBottom() const;
    void CloseEmptyDescription();

    std::optional<User> user;
    std::unique_ptr<OtherUserPager> pager_;
    PostGrid grid_;
    host::PictureTicket headerPicture_;
    bool started_ = false;
    bool unavailable_ = false;
    bool descriptionClosed_ = false;
    // The name the screen was opened with, and the timeline events of that account.
    std::string historyName_;
    std::vector<TimelineEventDD> events_;
    std::optional<std::string> pendingUsername_;
};

}  // namespace orbilan
