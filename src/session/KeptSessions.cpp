#include "session/KeptSessions.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "host/platform/Files.h"

namespace orbilan {

namespace {

constexpr std::string_view FILE_SUFFIX = ".json";

bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

}  // namespace

KeptSessions::KeptSessions(std::string dataFolder, host::Log& log) : folder_(std::move(dataFolder)), log_(log) {}

std::string KeptSessions::PathOf(int64_t userId) const {
    // Named by the account's id: a user name from the service never becomes part of a path.
    return (std::filesystem::path(folder_) / (std::string(FILE_PREFIX) + std::to_string(userId) + std::string(FILE_SUFFIX)))
        .string();
}

void KeptSessions::Keep(KeptSession session) const {
    if (session.savedAtMs == 0) {
        session.savedAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    }
    const nlohmann::json file{{"userId", std::to_string(session.userId)},
                              {"username", session.username},
                              {"savedAtMs", session.savedAtMs},
                              {"cookies", session.cookies}};
    // Written readable by the user only, replaced whole.
    host::WriteFileAtomic(PathOf(session.userId), file.dump());
}

std::vector<KeptSession> KeptSessions::All() const {
    std::vector<KeptSession> sessions;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(FILE_PREFIX) || !name.ends_with(FILE_SUFFIX)) continue;
        try {
            std::optional<std::string> text = host::ReadTextFile(entry.path().string());
            if (!text) continue;
            const nlohmann::json file = nlohmann::json::parse(*text);
            KeptSession session;
            session.userId = std::stoll(file.at("userId").get<std::string>());
            session.username = file.at("username").get<std::string>();
            session.savedAtMs = file.at("savedAtMs").get<int64_t>();
            session.cookies = file.at("cookies").get<std::vector<std::string>>();
            if (session.userId <= 0 || session.username.empty()) throw std::runtime_error("no account");
            sessions.push_back(std::move(session));
        } catch (const std::exception&) {
            // The parser's message may quote the file; the file holds a session's cookies.
            log_.Warning("A kept session could not be read and is left alone: " + name);
        }
    }
    std::sort(sessions.begin(), sessions.end(),
              [](const KeptSession& a, const KeptSession& b) { return a.savedAtMs > b.savedAtMs; });
    return sessions;
}

std::optional<KeptSession> KeptSessions::Latest() const {
    std::vector<KeptSession> sessions = All();
    if (sessions.empty()) return std::nullopt;
    return std::move(sessions.front());
}

std::optional<KeptSession> KeptSessions::Find(std::string_view username) const {
    for (KeptSession& session : All()) {
        if (SameName(session.username, username)) return std::move(session);
    }
    return std::nullopt;
}

void KeptSessions::Forget(int64_t userId) const {
    std::error_code error;
    std::filesystem::remove(PathOf(userId), error);
    if (error) log_.Warning("The kept session could not be deleted: " + error.message());
}

}  // namespace orbilan
