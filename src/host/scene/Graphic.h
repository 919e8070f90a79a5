#pragma once

#include "host/scene/Component.h"
#include "host/scene/Geometry.h"

namespace host {

// Something the painter draws over the element's rectangle: a colour, and whether it catches touches.
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    void SetAlpha(float alpha) { color.a = alpha; }
    float Alpha() const { return color.a; }
    bool IsRaycastTarget() const override { return raycastTarget; }
};

}  // namespace host
