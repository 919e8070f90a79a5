#pragma once

#include <cstdint>

namespace orbilan {

// State of the background post download. The numbers are part of the app's contract with its screens.
enum class MediasState : int32_t {
    CANCELED = 0,  // the session controller is going away; a running download stops at its next page
    RUNNING = 1,   // a download is under way; medias still holds the previous result
    END = 2,       // no download under way; medias holds the last complete result
};

}  // namespace orbilan
