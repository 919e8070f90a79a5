#pragma once

#include "ui/items/UserItemGridController.h"

namespace host {
class Component;
}

namespace orbilan {

// The context every account row of a screen shares: the session's full names (for the signed-in account), its
// followers and followings, its picture loader, the log, and a tap that opens "OtherUserUI" from `screen`'s shell.
// The screen keeps it for as long as its rows live.
UserRowContext AccountRowContext(const host::Component& screen);

}  // namespace orbilan
