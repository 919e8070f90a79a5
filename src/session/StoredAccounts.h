#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/platform/Log.h"
#include "service/models/User.h"
#include "session/FileName.h"

namespace orbilan {

// The accounts whose lists are stored in a data folder, found from the list files' names (the account id, then
// the list's name) and named from the folder's account index and each account's own name file ("<id>account"),
// which sign-in keeps: the list files themselves hold no name of their own account.
struct StoredAccount {
    int64_t id = 0;
    std::optional<std::string> username;  // unknown for lists stored before the index existed
    std::vector<FileName> lists;          // in FileName order
};

// Sorted by id; files that are no list file (the log, preferences, files moved aside) are left out.
std::vector<StoredAccount> FindStoredAccounts(const std::string& dataFolder);

// Every account the folder names (its index and the accounts' own name files), by id.
std::map<int64_t, std::string> KnownAccountNames(const std::string& dataFolder);

// Records the signed-in account's id and user name in its own name file and in the folder's index. An index that
// does not read is moved aside with a warning and rebuilt from the name files. A failed write is logged as a
// warning: the index only names accounts for exports.
void RememberAccount(const std::string& dataFolder, const User& account, host::Log& log);

inline constexpr const char* ACCOUNT_INDEX_FILE = "accounts.json";
// An account's own name file is "<id>account"; no list name ends like it.
inline constexpr std::string_view ACCOUNT_NAME_FILE_SUFFIX = "account";

}  // namespace orbilan
