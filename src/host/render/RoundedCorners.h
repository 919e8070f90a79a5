#pragma once

#include "host/scene/Component.h"

namespace host {

// Rounds the corners of the element's colour Image (cards, buttons). Radius in canvas units; the painter
// clamps it to half the shorter side, so a large radius makes a pill.
class RoundedCorners : public Component {
public:
    float radius = 16.0f;
};

}  // namespace host
