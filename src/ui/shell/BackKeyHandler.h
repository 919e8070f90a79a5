#pragma once

namespace orbilan {

// A screen that reacts to the back key. The shell hands each press to the topmost layer only (pop-up, else the
// top stacked screen, else the body, else the footer), so one press never acts twice. A screen's root element
// carries the component; a layer without one ignores the key.
class IBackKeyHandler {
public:
    virtual ~IBackKeyHandler() = default;
    virtual void OnBackKey() = 0;
};

}  // namespace orbilan
