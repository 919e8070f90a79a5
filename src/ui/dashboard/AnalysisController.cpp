#include "ui/dashboard/AnalysisController.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "host/async/Awaiters.h"
#include "host/async/Start.h"
#include "host/platform/Texture2D.h"
#include "host/scene/Animator.h"
#include "host/scene/Element.h"
#include "host/scene/Image.h"
#include "host/scene/Text.h"
#include "session/GameManager.h"
#include "session/InstagramController.h"
#include "ui/dashboard/ListItemButton.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/LoadingFixedController.h"

namespace orbilan {

namespace {

// Seconds between looks at the loading indicator while a run is on its way.
constexpr double RUN_POLL_SECONDS = 1.0;
// Steps of the loading indicator: the stories are published before step 2, everything else before step 6.
constexpr int STORIES_STEP = 2;
constexpr int FINISHED_STEP = LoadingFixedController::STEP_MAX + 1;

// The English captions of the counted entries, as en.json has them, for the headless demo's report.
constexpr const char* ANALYSIS_CAPTIONS[] = {
    "Active stories",  "Not following you back", "Who blocked you",      "Lost followers",
    "Profile viewers", "Recent story viewers",   "You don't follow back",
};
constexpr const char* NEW_FOLLOWERS_CAPTION = "New followers";
constexpr const char* SECRET_ADMIRERS_CAPTION = "Secret admirers";

std::int32_t Count(std::size_t n) {
    return static_cast<std::int32_t>(std::min<std::size_t>(n, std::numeric_limits<std::int32_t>::max()));
}

// Every viewer ever listed for the stored stories.
std::int32_t StoredStoryViewers(const StoryItemDDList& stories) {
    std::size_t sum = 0;
    for (const auto& story : stories)
        if (story) sum += story->StoryViewers.size();
    return Count(sum);
}

std::int32_t CurrentStories(const InstagramController& session) {
    return session.stories ? Count(session.stories->size()) : 0;
}

ListItemButton* At(const std::vector<ListItemButton*>& items, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < items.size() ? items[static_cast<std::size_t>(index)]
                                                                         : nullptr;
}

// The fresh value with the point when there is news, the other value without it otherwise.
void ShowValue(ListItemButton* item, std::int32_t fresh, std::int32_t other) {
    if (!item) return;
    const bool news = fresh > 0;
    item->SetPointValue(news ? fresh : other);
    item->ShowPoint(news);
}

void ShowStored(ListItemButton* item, std::int32_t value) { ShowValue(item, 0, value); }

bool AnyPointVisible(const std::vector<ListItemButton*>& items) {
    return std::any_of(items.begin(), items.end(), [](const ListItemButton* item) {
        return item && item->PointIsVisible();
    });
}

}  // namespace

InstagramController* AnalysisController::Session() const { return GameManager::instagramController; }

LoadingFixedController* AnalysisController::Indicator() const { return CanvasController::Of(*this).loadingFixed; }

// A run is in progress from the moment it sets the indicator active until it ends or fails. The element's own
// visibility follows that flag a frame late, and an indicator shown before its run has started hides itself
// again, so the flag is what tells.
bool AnalysisController::RunInProgress() const {
    const LoadingFixedController* indicator = Indicator();
    return indicator && indicator->IsActive();
}

int AnalysisController::IndicatorStep() const {
    const LoadingFixedController* indicator = Indicator();
    return indicator ? indicator->GetStep() : FINISHED_STEP;
}

ListItemButton* AnalysisController::GetAnalysisItem(int index) const { return At(listAnalysisItems, index); }

ListItemButton* AnalysisController::GetEngagementItem(int index) const { return At(listEngagementsItems, index); }

// ---------------------------------------------------------------------------------------------------------
// Start

void AnalysisController::Start() {
    if (const InstagramController* session = Session(); session && session->myUser) {
        const User& me = *session->myUser;
        if (nameText) {
            const std::string fullName = me.FullName.value_or("");
            nameText->SetText(fullName.empty() ? me.Username.value_or("") : fullName);
        }
        if (profileImage && me.ProfilePicUrl && !me.ProfilePicUrl->empty()) {
            // The picture may arrive after this screen is gone; a failed download leaves the placeholder. The
            // placeholder's tint would darken the picture, so the tint goes with it.
            auto show = [this, alive = LifeToken()](std::shared_ptr<host::Sprite> sprite) {
                if (!alive.lock() || !sprite) return;
                profileImage->sprite = std::move(sprite);
                profileImage->color = host::Color::White();
            };
            host::Start(Session()->SetImageFromUrl(std::move(show), *me.ProfilePicUrl), nullptr);
        }
    }
    if (const InstagramController* session = Session()) shownEngagementRun_ = session->engagement.run;
    StartRoutine(WatchEngagement());
    if (RunInProgress()) {
        SetTopOffset(LOADING_HEADER_OFFSET);
        ShowEngagementData();
        ShowAnalysisOldData();
    } else {
        SetTopOffset(0.0f);
        ShowAnalysisData();
        StartRoutine(UpdateData());
    }
}

void AnalysisController::SetTopOffset(float y) { GetElement().Rect().SetOffsetMax({0.0f, y}); }

// ---------------------------------------------------------------------------------------------------------
// Counts

void AnalysisController::ShowAnalysisOldData() {
    if (const InstagramController* session = Session()) {
        ShowStored(GetAnalysisItem(BLOCKED_YOU), Count(session->oldBlockUsersDD.size()));
        ShowStored(GetAnalysisItem(LOST_FOLLOWERS), Count(session->oldLostFollowersDD.size()));
        ShowStored(GetAnalysisItem(RECENT_STORY_VIEWERS), StoredStoryViewers(session->oldStoriesDD));
        ShowStored(GetEngagementItem(NEW_FOLLOWERS), Count(session->oldNewFollowersDD.size()));
    }
    CheckTabsPoints();
    ClickTab(0);
    StartRoutine(UpdateData());
}

void AnalysisController::ShowStoriesData() {
    const InstagramController* session = Session();
    if (!session) return;
    const std::int32_t current = CurrentStories(*session);
    // No point here: the entry only says how many stories are up right now.
    if (ListItemButton* item = GetAnalysisItem(ACTIVE_STORIES)) item->SetPointValue(current);
    if (profileActiveStories) profileActiveStories->SetActive(current > 0);
    ShowValue(GetAnalysisItem(RECENT_STORY_VIEWERS), session->newStoryViewers,
              StoredStoryViewers(session->oldStoriesDD));
}

void AnalysisController::ShowFollowersData() {
    const InstagramController* session = Session();
    if (!session) return;
    ShowStored(GetAnalysisItem(NOT_FOLLOWING_YOU_BACK), Count(session->followingsWhoDontFollowMe.size()));
    ShowValue(GetAnalysisItem(BLOCKED_YOU), Count(session->newBlockedUsers.size()),
              Count(session->oldBlockUsersDD.size()));
    ShowValue(GetAnalysisItem(LOST_FOLLOWERS), Count(session->lostFollowers.size()),
              Count(session->oldLostFollowersDD.size()));
    ShowValue(GetAnalysisItem(PROFILE_VIEWERS), session->newProfileViewers,
              Count(session->profileViewers.size() + session->nonFollowerViewers.size()));
    ShowStored(GetAnalysisItem(NOT_FOLLOWING_BACK), Count(session->followersIdontFollow.size()));
    ShowValue(GetEngagementItem(NEW_FOLLOWERS), Count(session->newFollowers.size()),
              Count(session->oldNewFollowersDD.size()));
    ShowValue(GetEngagementItem(SECRET_ADMIRERS), session->newSecretAdmirers, Count(session->secretAdmirers.size()));
}

// The engagement entries: counts of the engagement step's lists, with the point on for news in the deleted
// likes and comments and in the removed tags.
void AnalysisController::ShowEngagementData() {
    const InstagramController* session = Session();
    if (!session) return;
    const EngagementResults& e = session->engagement;
    ShowStored(GetEngagementItem(WHO_LIKED_YOU), Count(e.topLikers.size()));
    ShowValue(GetEngagementItem(DELETED_LIKES_COMMENTS), e.newDeleted, Count(e.deleted.size()));
    ShowStored(GetEngagementItem(I_LIKE_BUT_DONT_FOLLOW), Count(e.likedNotFollowed.size()));
    ShowValue(GetEngagementItem(DELETED_TAGGED_POST), e.newRemovedTags, Count(e.removedTags.size()));
    shownEngagementRun_ = e.run;
}

void AnalysisController::ShowAnalysisData() {
    ShowStoriesData();
    ShowFollowersData();
    ShowEngagementData();
    CheckTabsPoints();
}

// The engagement step ends after the run it follows, when the post download is in: its counts come when it
// publishes, whatever the indicator shows.
host::Routine AnalysisController::WatchEngagement() {
    while (true) {
        while (!Session() || Session()->engagement.run == shownEngagementRun_) co_await host::PollNextFrame();
        ShowEngagementData();
        CheckTabsPoints();
    }
}

void AnalysisController::CheckTabsPoints() {
    const bool points[] = {AnyPointVisible(listAnalysisItems), AnyPointVisible(listEngagementsItems)};
    for (std::size_t i = 0; i < std::size(points) && i < pointTabs.size(); ++i)
        if (pointTabs[i]) pointTabs[i]->SetActive(points[i]);
}

// The indicator is polled rather than the run observed: the run knows nothing of screens.
host::Routine AnalysisController::UpdateData() {
    while (true) {
        // Looked for every frame: a run against a quick service can start and end within a few seconds, and one
        // missed would leave its counts unshown. A freshly pulled indicator still holds the step of the last run
        // until the new run starts counting.
        // A run starts from input or posted work, and either wakes the loop: watching lets a still dashboard sleep.
        while (!RunInProgress() || IndicatorStep() >= FINISHED_STEP) co_await host::PollNextFrame();
        // Sign-in starts its run after the dashboard has started; the header shows for every run alike.
        SetTopOffset(LOADING_HEADER_OFFSET);

        // A run that fails ends before its last step: its lists are not the run's result, so the counts stay as
        // they are and the dashboard waits for the next run.
        bool failed = false;
        while (!failed && IndicatorStep() < STORIES_STEP) {
            co_await host::WaitForSeconds(RUN_POLL_SECONDS);
            failed = !RunInProgress() && IndicatorStep() < STORIES_STEP;
        }
        if (!failed) {
            ShowStoriesData();
            CheckTabsPoints();
        }
        while (!failed && IndicatorStep() < FINISHED_STEP) {
            co_await host::WaitForSeconds(RUN_POLL_SECONDS);
            failed = !RunInProgress() && IndicatorStep() < FINISHED_STEP;
        }
        if (!failed) {
            ShowFollowersData();
            CheckTabsPoints();
        }
        while (RunInProgress()) co_await host::PollNextFrame();
        SetTopOffset(0.0f);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Taps

void AnalysisController::ClickTab(int id) {
    if (barAnimator) barAnimator->SetInteger(TAB_PARAMETER, id);
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i]) tabs[i]->SetActive(static_cast<int>(i) == id);
}

void AnalysisController::ClickUser() { CanvasController::Of(*this).PushNextBodyUI("UserUI"); }

void AnalysisController::ClickGlassImagen() { CanvasController::Of(*this).PushNextBodyUI("SearchUI"); }

void AnalysisController::ClickSettingsImage() { CanvasController::Of(*this).PushNextBodyUI("SettingsUI"); }

void AnalysisController::ClickGrowth() { CanvasController::Of(*this).PushNextBodyUI("GrowthUI"); }

// ---------------------------------------------------------------------------------------------------------
// Demo report

std::vector<std::string> AnalysisController::DescribeCounts() const {
    std::vector<std::string> lines;
    auto describe = [&lines](const char* caption, const ListItemButton* item) {
        if (!item) return;
        if (auto line = item->DescribeCount(caption)) lines.push_back(std::move(*line));
    };
    for (int i = 0; i < static_cast<int>(std::size(ANALYSIS_CAPTIONS)); ++i)
        describe(ANALYSIS_CAPTIONS[i], GetAnalysisItem(i));
    describe(NEW_FOLLOWERS_CAPTION, GetEngagementItem(NEW_FOLLOWERS));
    describe(SECRET_ADMIRERS_CAPTION, GetEngagementItem(SECRET_ADMIRERS));
    return lines;
}

}  // namespace orbilan
