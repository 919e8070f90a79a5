#pragma once

#include "host/scene/Geometry.h"

namespace host {
class Theme;
}

namespace orbilan {

// The theme's values as code reads them (drawing, tests against pixels); the templates name the same values as
// "@accent". Made from the one theme resource, so the two never disagree.
struct AppTheme {
    static constexpr const char* RESOURCE = "Theme.json";

    host::Color accent;
    host::Color accentSoft;
    host::Color background;
    host::Color surface;
    host::Color text;
    host::Color textMuted;
    host::Color divider;
    host::Color danger;
    float titleSize = 0.0f;
    float bodySize = 0.0f;
    float cardRadius = 0.0f;
    float headerHeight = 0.0f;
    float margin = 0.0f;

    // Throws std::out_of_range naming a value the theme lacks.
    static AppTheme From(const host::Theme& theme);
};

}  // namespace orbilan
