#include "session/StoredAccounts.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <system_error>

#include <nlohmann/json.hpp>

#include "host/platform/Files.h"

namespace orbilan {
namespace {

namespace fs = std::filesystem;

constexpr FileName ALL_NAMES[] = {
    FileName::followers,       FileName::new_followers,         FileName::lost_followers,
    FileName::followings,      FileName::block_users,           FileName::stories,
    FileName::profile_viewers, FileName::secret_admirers,       FileName::hidden_viewers,
    FileName::viewers_not_following, FileName::ordered_story_viewers, FileName::my_stories,
};

// "<digits><list name>" exactly; no list name starts with a digit, so the split is unambiguous.
std::optional<std::pair<int64_t, FileName>> ParseListFileName(std::string_view name) {
    const size_t digits = name.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string_view::npos) return std::nullopt;
    int64_t id = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + digits, id);
    if (error != std::errc() || end != name.data() + digits) return std::nullopt;
    const std::string_view rest = name.substr(digits);
    for (FileName f : ALL_NAMES) {
        if (FileNameText(f) == rest) return std::pair{id, f};
    }
    return std::nullopt;
}

std::map<int64_t, std::string> ReadIndex(const std::string& dataFolder) {
    std::map<int64_t, std::string> names;
    try {
        auto text = host::ReadTextFile((fs::path(dataFolder) / ACCOUNT_INDEX_FILE).string());
        if (!text) return names;
        const auto json = nlohmann::json::parse(*text, nullptr, false);
        if (!json.is_array()) return names;
        for (const auto& entry : json) {
            if (entry.is_object() && entry.contains("id") && entry["id"].is_number_integer() &&
                entry.contains("username") && entry["username"].is_string()) {
                names[entry["id"].get<int64_t>()] = entry["username"].get<std::string>();
            }
        }
    } catch (const std::system_error&) {
        // An unreadable index only leaves the accounts unnamed.
    }
    return names;
}

}  // namespace

std::vector<StoredAccount> FindStoredAccounts(const std::string& dataFolder) {
    std::map<int64_t, StoredAccount> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dataFolder, error)) {
        if (!entry.is_regular_file(error)) continue;
        auto parsed = ParseListFileName(entry.path().filename().string());
        if (!parsed) continue;
        StoredAccount& account = found[parsed->first];
        account.id = parsed->first;
        account.lists.push_back(parsed->second);
    }
    const auto names = ReadIndex(dataFolder);
    std::vector<StoredAccount> accounts;
    for (auto& [id, account] : found) {
        std::sort(account.lists.begin(), account.lists.end());
        if (auto it = names.find(id); it != names.end()) account.username = it->second;
        accounts.push_back(std::move(account));
    }
    return accounts;
}

void RememberAccount(const std::string& dataFolder, const User& account, host::Log& log) {
    if (!account.Username) return;
    auto names = ReadIndex(dataFolder);
    if (auto it = names.find(account.Id); it != names.end() && it->second == *account.Username) return;
    names[account.Id] = *account.Username;
    nlohmann::json index = nlohmann::json::array();
    for (const auto& [id, name] : names) index.push_back({{"id", id}, {"username", name}});
    const std::string path = (fs::path(dataFolder) / ACCOUNT_INDEX_FILE).string();
    try {
        host::WriteFileAtomic(path, index.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    } catch (const std::system_error& e) {
        log.Warning(std::string("Cannot write the account index: ") + e.what());
    }
}

}  // namespace orbilan
