#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "host/async/Routine.h"
#include "host/platform/PictureLoader.h"
#include "ui/profile/PostGrid.h"
#include "ui/shell/NextBodyBehaviour.h"

namespace host {
class Element;
class Image;
class RecyclingListView;
class Text;
}  // namespace host

namespace orbilan {

struct User;

// "UserUI": the signed-in account's profile, its statistics and a grid of its posts that grows 21 at a time
// as the user reaches its bottom. The posts come from the session's background download, which the screen
// polls; the statistics are computed once per opening.
class UserController : public NextBodyBehaviour {
public:
    static void Register(host::ControllerRegistry& registry);

    static constexpr int DELTA_POST = 21;

    host::Text* UserNameText = nullptr;
    host::Image* profileImage = nullptr;
    host::Text* nameText = nullptr;
    host::Text* descriptionText = nullptr;
    host::Text* numberFollowersText = nullptr;
    host::Text* numberFollowingText = nullptr;
    host::Text* engagementRateNumberText = nullptr;
    host::Text* averageLikesNumberText = nullptr;
    host::Text* followerRatioNumberText = nullptr;
    host::RecyclingListView* scrollRect = nullptr;
    host::Element* gridTransform = nullptr;

    void Start() override;
    void ClickOpenPopUp(const std::string& name);
    // Opens "GrowthUI".
    void ClickGrowth();

    size_t PostsShown() const { return grid_.Count(); }
    const PostGrid& Grid() const { return grid_; }

private:
    host::Routine Statistics();
    bool GridAtBottom() const;

    PostGrid grid_;
    host::PictureTicket headerPicture_;
    size_t mediaId = 0;
    // Posts already in the grid: a list that a refresh put in place of the one the grid started from may hold
    // them again at other positions.
    std::unordered_set<std::string> shownIds_;
};

}  // namespace orbilan
