#pragma once

#include <nlohmann/json.hpp>

#include "host/render/RoundedCorners.h"
#include "host/scene/Behaviour.h"
#include "host/templates/ControllerRegistry.h"

namespace orbilan {

// Corner radius of a card or button in canvas units, as a template sets it.
struct CornerRadius {
    float value = 0.0f;
};

// Gives a template node rounded corners: {"type": "RoundedCard", "fields": {"radius": 20}}. The painter reads
// host::RoundedCorners, which the templates have no type for, so the binding adds one to the node while the
// instance is still being built.
class RoundedCard : public host::Behaviour {
public:
    static void Register(host::ControllerRegistry& registry) {
        registry.Register<RoundedCard>("RoundedCard").Field("radius", &RoundedCard::radius);
    }
    CornerRadius radius;
};

}  // namespace orbilan

namespace host::detail {
template <>
struct FieldReader<orbilan::CornerRadius> {
    static orbilan::CornerRadius Read(const nlohmann::json& v, BindContext& ctx) {
        if (!v.is_number() || v.get<float>() < 0.0f) ctx.Fail("expects a radius of 0 or more");
        const float radius = v.get<float>();
        Element& node = ctx.ResolvePath("");
        auto* corners = node.GetComponent<RoundedCorners>();
        if (!corners) corners = &node.AddComponent<RoundedCorners>();
        corners->radius = radius;
        return {radius};
    }
};
}  // namespace host::detail
