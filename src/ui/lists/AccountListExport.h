#pragma once

#include "session/export/ListExport.h"
#include "ui/lists/AccountListFamily.h"

namespace orbilan {

class InstagramController;

// What a list screen exports: every entry it took, in the order it shows them, with the new mark where the screen
// shows one and, for the three histories, when each stored entry was stored (entries of the current list have none
// yet). Marks not yet read off the account (entries not revealed) are read as their reveal would read them.
ExportTable ExportTableOf(const AccountListSnapshot& snapshot, const InstagramController& session);

}  // namespace orbilan
