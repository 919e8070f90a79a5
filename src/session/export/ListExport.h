#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/platform/DataDir.h"
#include "service/models/Follower.h"
#include "session/records/FollowerDD.h"
#include "session/records/LikesCount.h"
#include "session/records/StoryItemDD.h"

namespace orbilan {

// An account list as it leaves the app: rows in the order shown, with the columns the list has.
// Every list has id, user name, full name, private and verified; histories add when each entry was stored,
// screens with marks add the new mark, rankings add the count.
struct ExportRow {
    int64_t id = 0;
    std::optional<std::string> username;
    std::optional<std::string> fullName;
    bool isPrivate = false;
    bool isVerified = false;
    std::optional<std::chrono::system_clock::time_point> timestamp;
    bool isNew = false;
    int64_t count = 0;
};

struct ExportTable {
    std::string listName;  // what the file is named after: "new_followers", "UsersViewedStoryMostUI", ...
    bool hasTimestamp = false;
    bool hasNewMark = false;
    bool hasCount = false;
    std::vector<ExportRow> rows;
};

// A table of named columns for what is no account list (the timeline's events, its counts per run). A cell is
// empty, a text, a number or a moment.
struct ExportSheet {
    using Cell = std::variant<std::monostate, std::string, int64_t, std::chrono::system_clock::time_point>;
    std::string listName;
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> rows;
};

enum class ExportFormat { Csv, Json };
std::string_view ExtensionOf(ExportFormat format);

// ---- Rows from the lists the app holds ----
ExportRow RowOf(const Follower& account);
// A plain account list; `isNew` (when given) reads the list's new mark off each account.
ExportTable TableOf(std::string listName, const FollowerList& list,
                    const std::function<bool(const Follower&)>& isNew = {});
// A history: each entry's account and the moment it was stored.
ExportTable TableOf(std::string listName, const FollowerDDList& list);
// A ranking: each account with its count.
ExportTable TableOf(std::string listName, const std::vector<LikesCount>& ranking);
// Every viewer of the stored stories, most stories viewed first (ties: the earlier viewer first), with the
// number of stories viewed and when the newest of them was taken.
ExportTable ViewersTableOf(std::string listName, const StoryItemDDList& stories);

// ---- Formats ----
// The moment in the local time zone with its offset, to the second: 2026-12-24T15:40:02+01:00.
std::string Iso8601Local(std::chrono::system_clock::time_point moment);
// The same with a given offset east of UTC, in seconds.
std::string Iso8601(std::chrono::system_clock::time_point moment, int utcOffsetSeconds);

// RFC 4180: a header row, CRLF line ends, fields with a comma, quote or line break quoted and quotes doubled,
// UTF-8 without a byte order mark. A text cell that a spreadsheet would take for a formula (starting with
// = + - @, a tab or a carriage return) gets a leading apostrophe: names come from other people's accounts, and
// a file opened in a spreadsheet must not run what they wrote. The JSON file keeps every text as it is.
std::string ToCsv(const ExportTable& table,
                  const std::function<std::string(std::chrono::system_clock::time_point)>& time = Iso8601Local);
// {"list": ..., "account": ..., "exported_at": ..., "entries": [{"id": ..., "username": ..., ...}, ...]};
// absent names are null.
std::string ToJson(const ExportTable& table, std::string_view accountName, std::chrono::system_clock::time_point now,
                   const std::function<std::string(std::chrono::system_clock::time_point)>& time = Iso8601Local);

// The same formats for a sheet: its columns as the header row, and as the keys of each entry.
std::string ToCsv(const ExportSheet& sheet,
                  const std::function<std::string(std::chrono::system_clock::time_point)>& time = Iso8601Local);
std::string ToJson(const ExportSheet& sheet, std::string_view accountName, std::chrono::system_clock::time_point now,
                   const std::function<std::string(std::chrono::system_clock::time_point)>& time = Iso8601Local);

// ---- Files ----
// "<list>-<account>-<YYYY-MM-DD_HH-MM-SS>.<ext>" in local time. The account's name comes from the service, so
// anything but letters, digits, '.', '_' and '-' becomes '_' and the name can only ever be a plain file name.
std::string ExportFileName(std::string_view listName, std::string_view accountName, const std::tm& localTime,
                           ExportFormat format);

// Writes the table into the folder (created when missing) as a new file: an existing file is never replaced,
// a name already taken gets "-2", "-3", ... Returns the path written. Throws std::runtime_error with the reason
// when the folder or the file cannot be written.
std::string WriteExport(const std::string& folder, const ExportTable& table, ExportFormat format,
                        std::string_view accountName, std::chrono::system_clock::time_point now);

std::string WriteExport(const std::string& folder, const ExportSheet& sheet, ExportFormat format,
                        std::string_view accountName, std::chrono::system_clock::time_point now);

// Where the app's exports go: "Orbilan" inside the documents folder. Throws std::runtime_error when there is no
// documents folder to be found.
std::string DefaultExportFolder(const host::EnvLookup& env = host::ReadEnvironment);

}  // namespace orbilan
