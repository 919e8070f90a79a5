#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/platform/Log.h"

namespace orbilan {

// The cookies of one account's signed-in session, never its password.
struct KeptSession {
    int64_t userId = 0;
    std::string username;
    std::vector<std::string> cookies;  // the secret: never logged, shown or exported
    int64_t savedAtMs = 0;             // when it was kept; the newest is offered first
};

// Sessions kept between starts, so that a start or a daily run need not send the password again: signing in
// every time is what makes the service ask for confirmations. One file per account in the private data folder,
// readable by the user only. A file that cannot be read is skipped with a warning that names no content.
class KeptSessions {
public:
    KeptSessions(std::string dataFolder, host::Log& log);

    // Replaces the account's kept session. Throws std::system_error when it cannot be written.
    void Keep(KeptSession session) const;
    // The session kept last, of any account.
    std::optional<KeptSession> Latest() const;
    // The account's session by its user name, compared without regard to ASCII letter case.
    std::optional<KeptSession> Find(std::string_view username) const;
    // Deletes the account's kept session; nothing when there is none.
    void Forget(int64_t userId) const;

    // The file that holds an account's session.
    std::string PathOf(int64_t userId) const;
    static constexpr std::string_view FILE_PREFIX = "session-";

private:
    std::vector<KeptSession> All() const;

    std::string folder_;
    host::Log& log_;
};

}  // namespace orbilan
