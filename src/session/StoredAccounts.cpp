#include "session/StoredAccounts.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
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

// Each account also keeps its name in a file of its own, from which a lost index is rebuilt.
constexpr std::string_view ACCOUNT_NAME_FILE = ACCOUNT_NAME_FILE_SUFFIX;

std::string AccountNamePath(const std::string& dataFolder, int64_t id) {
    return (fs::path(dataFolder) / (std::to_string(id) + std::string(ACCOUNT_NAME_FILE))).string();
}

std::optional<std::pair<int64_t, std::string>> ReadEntry(const nlohmann::json& entry) {
    if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_number_integer() || !entry.contains("username") ||
        !entry["username"].is_string()) {
        return std::nullopt;
    }
    return std::pair{entry["id"].get<int64_t>(), entry["username"].get<std::string>()};
}

struct Index {
    std::map<int64_t, std::string> names;
    bool damaged = false;  // there is a file, but it is no index
};

Index ReadIndex(const std::string& dataFolder) {
    Index index;
    try {
        auto text = host::ReadTextFile((fs::path(dataFolder) / ACCOUNT_INDEX_FILE).string());
        if (!text) return index;
        const auto json = nlohmann::json::parse(*text, nullptr, false);
        if (!json.is_array()) {
            index.damaged = true;
            return index;
        }
        for (const auto& entry : json) {
            if (auto read = ReadEntry(entry)) index.names[read->first] = read->second;
        }
    } catch (const std::system_error&) {
        index.damaged = true;
    }
    return index;
}

// The names the accounts' own files give; a file that is damaged, or names another id, names nobody.
std::map<int64_t, std::string> ReadAccountNameFiles(const std::string& dataFolder) {
    std::map<int64_t, std::string> names;
    std::error_code error;
    for (const auto& file : fs::directory_iterator(dataFolder, error)) {
        const std::string name = file.path().filename().string();
        const size_t digits = name.find_first_not_of("0123456789");
        if (digits == 0 || digits == std::string::npos || std::string_view(name).substr(digits) != ACCOUNT_NAME_FILE) continue;
        try {
            auto text = host::ReadTextFile(file.path().string());
            if (!text) continue;
            const auto read = ReadEntry(nlohmann::json::parse(*text, nullptr, false));
            if (read && std::to_string(read->first) == name.substr(0, digits)) names[read->first] = read->second;
        } catch (const std::system_error&) {
        }
    }
    return names;
}

// The index, completed by the accounts' own files, which are written with every change and so win.
std::map<int64_t, std::string> KnownNames(const std::string& dataFolder, const Index& index) {
    std::map<int64_t, std::string> names = index.names;
    for (auto& [id, name] : ReadAccountNameFiles(dataFolder)) names[id] = std::move(name);
    return names;
}

std::string Dump(const nlohmann::json& json) {
    return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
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
    const auto names = KnownNames(dataFolder, ReadIndex(dataFolder));
    std::vector<StoredAccount> accounts;
    for (auto& [id, account] : found) {
        std::sort(account.lists.begin(), account.lists.end());
        if (auto it = names.find(id); it != names.end()) account.username = it->second;
        accounts.push_back(std::move(account));
    }
    return accounts;
}

std::map<int64_t, std::string> KnownAccountNames(const std::string& dataFolder) {
    return KnownNames(dataFolder, ReadIndex(dataFolder));
}

void RememberAccount(const std::string& dataFolder, const User& account, host::Log& log) {
    if (!account.Username) return;
    const nlohmann::json entry = {{"id", account.Id}, {"username", *account.Username}};
    const std::string ownPath = AccountNamePath(dataFolder, account.Id);
    const std::string indexPath = (fs::path(dataFolder) / ACCOUNT_INDEX_FILE).string();
    try {
        const auto text = host::ReadTextFile(ownPath);
        if (!text || ReadEntry(nlohmann::json::parse(*text, nullptr, false)) != ReadEntry(entry)) {
            host::WriteFileAtomic(ownPath, Dump(entry));
        }
    } catch (const std::system_error& e) {
        log.Warning(std::string("Cannot write the account's name file: ") + e.what());
    }

    Index index = ReadIndex(dataFolder);
    if (index.damaged) {
        // Kept for a look by hand, as every damaged file is; the accounts' own files name the accounts again.
        std::optional<std::string> aside = host::MoveAside(indexPath, "unreadable");
        log.Warning("The account index " + indexPath + " is unreadable; " +
                    (aside ? "moved to " + *aside : std::string("could not be moved aside")) +
                    ", and rebuilt from the accounts' own files.");
    }
    std::map<int64_t, std::string> names = KnownNames(dataFolder, index);
    names[account.Id] = *account.Username;
    if (!index.damaged && names == index.names) return;
    nlohmann::json json = nlohmann::json::array();
    for (const auto& [id, name] : names) json.push_back({{"id", id}, {"username", name}});
    try {
        host::WriteFileAtomic(indexPath, Dump(json));
    } catch (const std::system_error& e) {
        log.Warning(std::string("Cannot write the account index: ") + e.what());
    }
}

}  // namespace orbilan
