/*
 * Copies the theme resource's colours and numbers into plain fields, so drawing code needs no
 * lookup by name.
 */
#include "ui/AppTheme.h"

#include "host/templates/Theme.h"

namespace orbilan {

AppTheme AppTheme::From(const host::Theme& theme) {
    AppTheme t;
    t.accent = theme.GetColor("accent");
    t.accentSoft = theme.GetColor("accentSoft");
    t.background = theme.GetColor("background");
    t.surface = theme.GetColor("surface");
    t.text = theme.GetColor("text");
    t.textMuted = theme.GetColor("textMuted");
    t.divider = theme.GetColor("divider");
    t.danger = theme.GetColor("danger");
    // Some keys differ from their fields (title, body, card); a key changed here alone still
    // compiles and fails only when the theme is read.
    t.titleSize = theme.GetNumber("title");
    t.bodySize = theme.GetNumber("body");
    t.cardRadius = theme.GetNumber("card");
    t.headerHeight = theme.GetNumber("headerHeight");
    t.margin = theme.GetNumber("margin");
    return t;
}

}  // namespace orbilan
