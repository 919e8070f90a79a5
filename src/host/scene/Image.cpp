#include "host/scene/Image.h"

#include "host/scene/ComponentProperties.h"

namespace host {

void DescribeGraphicProperties(PropertyReader& p, Graphic& g) {
    p.Col("color", g.color);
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
