/*
 * Works out how many screen pixels an image covers, for loading a picture at a fitting size, and
 * reads image and shared graphic properties from a template.
 */
#include "host/scene/Image.h"

#include <cmath>

#include "host/scene/ComponentProperties.h"
#include "host/scene/Element.h"
#include "host/scene/Scene.h"

namespace host {

PictureFit Image::ShownPixels() const {
    const Scene* scene = GetElement().GetScene();
    if (!scene || scene->CanvasScale() <= 0.0f) return {};
    const Rect rect = GetElement().WorldRect();
    // The scale is canvas units per pixel, and partial pixels round up: 100 units at 0.75 give 134
    // pixels.
    return {static_cast<int>(std::ceil(rect.width / scene->CanvasScale())),
            static_cast<int>(std::ceil(rect.height / scene->CanvasScale()))};
}

void DescribeGraphicProperties(PropertyReader& p, Graphic& g) {
    p.Col("color", g.color);
    // Read after color, so a written alpha replaces the one color brought.
    p.Value("alpha", g.color.a);
    p.Value("raycastTarget", g.raycastTarget);
}

void DescribeImage(std::vector<BuiltinComponentType>& list) {
    list.push_back({"Image", [](Element& e, PropertyReader& p) {
                        auto& c = e.AddComponent<Image>();
                        DescribeGraphicProperties(p, c);
                        p.Value("preserveAspect", c.preserveAspect);
                        p.Value("circleMask", c.circleMask);
                        p.SpriteAt("sprite", c.sprite);
                    }});
}

}  // namespace host
