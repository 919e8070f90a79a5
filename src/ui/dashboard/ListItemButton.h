#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/scene/Behaviour.h"

namespace host {
class Image;
class Text;
}  // namespace host

namespace orbilan {

// One entry of the dashboard: a caption, a count and a point, the badge that marks news since the list was
// last looked at. The count sits inside the point's element "PointImage"; the point is shown by that image's
// alpha and the count's colour, so the count stays readable either way.
class ListItemButton : public host::Behaviour {
public:
    static constexpr const char* POINT_IMAGE = "PointImage";

    void Awake() override;

    void ShowPoint(bool value);
    bool PointIsVisible() const;
    // "" for 0, else the short format ("7", "5K", "+9K", "2M").
    void SetPointValue(std::int32_t value);
    const std::string& GetPointText() const;
    // "caption: count" as a reader of the console wants it, 0 written out; none before a count was set.
    std::optional<std::string> DescribeCount(const std::string& caption) const;
    // Opens the screen `name`; the active-stories entry without a count opens "ToastUI" instead.
    void Click(const std::string& name);
    // Click(opens); nothing for an entry whose screen binds its own clicks.
    void Open();

    std::string opens;

private:
    // Items under a hidden tab get their Awake only when the tab is first shown, long after the dashboard has
    // filled them; so the point is found (and reset) at the first use, whichever comes first.
    void Resolve() const;

    mutable host::Image* pointImage = nullptr;
    mutable host::Text* pointText = nullptr;
    mutable bool resolved = false;
    std::optional<std::int32_t> value_;
};

}  // namespace orbilan
