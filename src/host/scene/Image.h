#pragma once

#include <memory>

#include "host/platform/PictureLoader.h"
#include "host/scene/Graphic.h"

namespace host {

struct Sprite;  // host/platform/Texture2D.h

// A picture (tinted by `color`) or, without a sprite, a rectangle filled with `color`.
class Image : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;
    // Keep the sprite's proportions inside the rectangle (centred, letterboxed).
    bool preserveAspect = false;
    // Draw only the circle (ellipse) inscribed in the rectangle: round avatars.
    bool circleMask = false;

    // The pixels this image covers on screen now (its rectangle at the scene's scale), for a picture loaded to be
    // shown here; 0 x 0 outside a scene or before it has a size.
    PictureFit ShownPixels() const;
};

}  // namespace host
