#pragma once

#include <string>
#include <vector>

#include "host/scene/Behaviour.h"

namespace host {
class Animator;
class Element;
class Image;
class Text;
}  // namespace host

namespace orbilan {

class InstagramController;
class ListItemButton;
class LoadingFixedController;

// The body "AnalysisUI": the account's name and picture and two tabs of entries with counts and points. While
// an analysis run is in progress it shows the stored counts, then the fresh ones as the loading indicator's
// step shows the run has published them (stories at step 2, the rest at step 6). It polls the indicator for
// its whole life, so every later run is picked up too. Main thread only.
class AnalysisController : public host::Behaviour {
public:
    // Entries of the two tabs, by their index in listAnalysisItems and listEngagementsItems.
    enum AnalysisIndex : int {
        ACTIVE_STORIES = 0,
        NOT_FOLLOWING_YOU_BACK = 1,
        BLOCKED_YOU = 2,
        LOST_FOLLOWERS = 3,
        PROFILE_VIEWERS = 4,
        RECENT_STORY_VIEWERS = 5,
        NOT_FOLLOWING_BACK = 6,
    };
    enum EngagementIndex : int {
        NEW_FOLLOWERS = 0,
        MOST_LEAST_LIKED = 1,
        WHO_LIKED_YOU = 2,
        SECRET_ADMIRERS = 3,
        DELETED_TAGGED_POST = 4,
        DELETED_LIKES_COMMENTS = 5,
        I_LIKE_BUT_DONT_FOLLOW = 6,
    };

    static constexpr const char* TAB_PARAMETER = "TabId";
    // How far the body moves down to show its loading header while a run is in progress.
    static constexpr float LOADING_HEADER_OFFSET = -110.0f;

    // Set on the template.
    host::Text* nameText = nullptr;
    host::Image* profileImage = nullptr;
    host::Element* profileActiveStories = nullptr;
    host::Animator* barAnimator = nullptr;
    std::vector<host::Element*> pointTabs;
    std::vector<host::Element*> tabs;
    std::vector<ListItemButton*> listAnalysisItems;
    std::vector<ListItemButton*> listEngagementsItems;

    void Start() override;

    void ShowAnalysisOldData();
    void ShowAnalysisData();
    void CheckTabsPoints();

    void ClickTab(int id);
    void ClickUser();
    void ClickGlassImagen();
    void ClickSettingsImage();
    // The profile card's growth chip: "GrowthUI".
    void ClickGrowth();

    // For the list screens that write their count back when they close; null for an index out of range.
    ListItemButton* GetAnalysisItem(int index) const;
    ListItemButton* GetEngagementItem(int index) const;

    // One line per entry that carries a count, "<English caption>: <text it shows>" (0 for none), in tab order;
    // an entry not filled yet has no line.
    std::vector<std::string> DescribeCounts() const;

private:
    int64_t shownEngagementRun_ = 0;
    host::Routine UpdateData();
    host::Routine WatchEngagement();
    void ShowEngagementData();
    void ShowStoriesData();
    void ShowFollowersData();
    void SetTopOffset(float y);
    bool RunInProgress() const;
    int IndicatorStep() const;

    InstagramController* Session() const;
    LoadingFixedController* Indicator() const;
};

}  // namespace orbilan
