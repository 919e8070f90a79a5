#pragma once

#include <exception>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "host/async/Routine.h"
#include "host/platform/PictureLoader.h"
#include "host/platform/Random.h"
#include "host/scene/Behaviour.h"
#include "host/scene/Geometry.h"
#include "host/templates/Template.h"
#include "service/Instagram.h"
#include "stories/TrayColumns.h"

namespace host {
class ControllerRegistry;
class Element;
class Image;
class ScrollRect;
class Text;
}  // namespace host

namespace orbilan {

// The layout of the tray's content: each new tile goes into the shorter of two columns with one of three heights
// drawn at random, and the content grows to hold them. The columns live as long as the screen.
class MyLayout : public host::Behaviour {
public:
    host::Vector2 spacing{0, 0};
    // Draws the index of a tile height (0 to 2); uniform by default, fixed in tests.
    std::function<int()> drawHeightIndex;

    void Layout(host::Element& tile);
    void LayoutSize(float totalHeight, int nSpaces);

private:
    std::optional<TrayColumns> columns_;
    host::Random random_;
};

// A tray tile: the first story of a followed account's reel, with the account's name and picture.
class OtherUserStoryItemGridController : public host::Behaviour {
public:
    static void Register(host::ControllerRegistry& registry);

    host::Element* button = nullptr;
    host::Text* userNameText = nullptr;
    host::Image* profileImage = nullptr;
    host::Image* storyThumbnail = nullptr;

    // `following` is the followed account with the owner's id, if there is one; an owner no longer followed keeps
    // the template's name and picture.
    void SetData(const Owner& owner, const std::string& urlStory, const Follower* following,
                 host::PictureLoader& pictures);
    // Far off screen the tile gives its pictures back to the loader's cache; near again it asks for them again.
    void ReleasePictures();
    void RestorePictures();
    bool HoldsPictures() const { return holding_; }

    void Awake() override;

private:
    void Load(host::Image* image, const std::string& url, host::PictureTicket& ticket);

    host::PictureLoader* pictures_ = nullptr;
    std::string profileUrl_;
    std::string storyUrl_;
    host::PictureTicket profileTicket_;
    host::PictureTicket storyTicket_;
    std::shared_ptr<host::Sprite> templateProfile_;
    std::shared_ptr<host::Sprite> templateStory_;
    bool holding_ = false;
};

// "StoriesUI", the body of the footer's third tab: the tray of followed accounts' stories, page by page (six
// accounts a page) as the user scrolls near the bottom, one tile every 0.1 s.
class StoriesController : public host::Behaviour {
public:
    static void Register(host::ControllerRegistry& registry);

    host::Element* gridStoriesContentTransform = nullptr;
    host::TemplateRef tileTemplate;
    host::ScrollRect* scrollRect = nullptr;
    MyLayout* myLayout = nullptr;

    void Start() override;
    void Update(double deltaSeconds) override;
    void OnDestroy() override;

    void ClickGlassImagen();

    int ReelIndex() const { return reel_index; }
    bool IsLoading() const { return isLoading; }
    // A page came back empty: the tray has shown everything and asks for nothing more.
    bool TrayEnded() const { return trayEnded_; }
    size_t TileCount() const { return tiles_.size(); }
    const OtherUserStoryItemGridController& Tile(size_t i) const { return *tiles_.at(i); }

private:
    host::Routine Open();
    host::Routine LoadStories();
    host::Routine LoadList();
    void CloseOwnPopUp();
    void ShowPageFailure(const std::exception_ptr& failure);
    void LogPosition(float position);
    void KeepPicturesNearView();

    StoryList stories;
    int reel_index = 0;
    bool isLoading = true;
    // A page that failed is asked again at the next bottom reach instead of the one after it.
    bool retryPage_ = false;
    bool trayEnded_ = false;
    bool retryArmed_ = false;
    double failedAt_ = 0;  // engine time
    std::vector<host::Element*> storiesGO;
    std::vector<OtherUserStoryItemGridController*> tiles_;
    // The followed accounts by id, taken when the screen opens.
    absl::flat_hash_map<int64_t, FollowerPtr> followingsById_;
    int64_t myId_ = 0;
    host::Element* ownPopUp_ = nullptr;
    std::optional<float> loggedPosition_;
    double sinceLogged_ = 0;
    double sincePictureCheck_ = 0;
};

}  // namespace orbilan
