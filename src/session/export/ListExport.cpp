#include "session/export/ListExport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "host/platform/Files.h"
#include "host/platform/UserDirs.h"

namespace orbilan {
namespace {

using Clock = std::chrono::system_clock;

std::tm UtcTm(std::time_t t) {
    std::tm out{};
    gmtime_r(&t, &out);
    return out;
}

// Quoted when the field holds a separator, a quote or a line break; quotes doubled.
void AppendCsvField(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// A text a spreadsheet would evaluate keeps its meaning as text.
std::string DefusedText(std::string_view text) {
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' || text[0] == '\t' ||
                          text[0] == '\r')) {
        return "'" + std::string(text);
    }
    return std::string(text);
}

std::string_view Bool(bool value) { return value ? "true" : "false"; }

nlohmann::ordered_json TextOrNull(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string_view ExtensionOf(ExportFormat format) { return format == ExportFormat::Csv ? "csv" : "json"; }

ExportRow RowOf(const Follower& account) {
    ExportRow row;
    row.id = account.Id;
    row.username = account.Username;
    row.fullName = account.FullName;
    row.isPrivate = account.IsPrivate;
    row.isVerified = account.IsVerified;
    return row;
}

ExportTable TableOf(std::string listName, const FollowerList& list, const std::function<bool(const Follower&)>& isNew) {
    ExportTable table{std::move(listName), false, static_cast<bool>(isNew), false, {}};
    table.rows.reserve(list.size());
    for (const FollowerPtr& account : list) {
        if (!account) continue;
        ExportRow row = RowOf(*account);
        if (isNew) row.isNew = isNew(*account);
        table.rows.push_back(std::move(row));
    }
    return table;
}

ExportTable TableOf(std::string listName, const FollowerDDList& list) {
    ExportTable table{std::move(listName), true, false, false, {}};
    table.rows.reserve(list.size());
    for (const FollowerDD& entry : list) {
        if (!entry.follower) continue;
        ExportRow row = RowOf(*entry.follower);
        row.timestamp = entry.timestamp;
        table.rows.push_back(std::move(row));
    }
    return table;
}

ExportTable TableOf(std::string listName, const std::vector<LikesCount>& ranking) {
    ExportTable table{std::move(listName), false, false, true, {}};
    table.rows.reserve(ranking.size());
    for (const LikesCount& entry : ranking) {
        if (!entry.user) continue;
        ExportRow row = RowOf(*entry.user);
        row.count = entry.likesCount;
        table.rows.push_back(std::move(row));
    }
    return table;
}

ExportTable ViewersTableOf(std::string listName, const StoryItemDDList& stories) {
    struct Seen {
        size_t row;
        int64_t lastTaken;
    };
    ExportTable table{std::move(listName), true, false, true, {}};
    std::unordered_map<int64_t, Seen> seen;
    for (const auto& story : stories) {
        if (!story) continue;
        for (const FollowerPtr& viewer : story->StoryViewers) {
            if (!viewer) continue;
            auto [it, added] = seen.try_emplace(viewer->Id, Seen{table.rows.size(), story->TakenAtTimestamp});
            if (added) table.rows.push_back(RowOf(*viewer));
            ExportRow& row = table.rows[it->second.row];
            ++row.count;
            it->second.lastTaken = std::max(it->second.lastTaken, story->TakenAtTimestamp);
        }
    }
    for (const auto& [id, s] : seen) table.rows[s.row].timestamp = Clock::from_time_t(static_cast<std::time_t>(s.lastTaken));
    std::stable_sort(table.rows.begin(), table.rows.end(),
                     [](const ExportRow& a, const ExportRow& b) { return a.count > b.count; });
    return table;
}

std::string Iso8601(Clock::time_point moment, int utcOffsetSeconds) {
    const std::time_t t = Clock::to_time_t(std::chrono::floor<std::chrono::seconds>(moment));
    const std::tm shifted = UtcTm(t + utcOffsetSeconds);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &shifted);
    const int minutes = (utcOffsetSeconds < 0 ? -utcOffsetSeconds : utcOffsetSeconds) / 60;
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", utcOffsetSeconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return std::string(when) + zone;
}

std::string Iso8601Local(Clock::time_point moment) {
    const std::time_t t = Clock::to_time_t(std::chrono::floor<std::chrono::seconds>(moment));
    std::tm local{};
    localtime_r(&t, &local);
    return Iso8601(moment, static_cast<int>(local.tm_gmtoff));
}

std::string ToCsv(const ExportTable& table, const std::function<std::string(Clock::time_point)>& time) {
    std::string out = "id,username,full_name,private,verified";
    if (table.hasTimestamp) out += ",timestamp";
    if (table.hasNewMark) out += ",new";
    if (table.hasCount) out += ",count";
    out += "\r\n";
    for (const ExportRow& row : table.rows) {
        out += std::to_string(row.id);
        out += ',';
        AppendCsvField(out, DefusedText(row.username.value_or("")));
        out += ',';
        AppendCsvField(out, DefusedText(row.fullName.value_or("")));
        out += ',';
        out += Bool(row.isPrivate);
        out += ',';
        out += Bool(row.isVerified);
        if (table.hasTimestamp) {
            out += ',';
            if (row.timestamp) out += time(*row.timestamp);
        }
        if (table.hasNewMark) {
            out += ',';
            out += Bool(row.isNew);
        }
        if (table.hasCount) {
            out += ',';
            out += std::to_string(row.count);
        }
        out += "\r\n";
    }
    return out;
}

std::string ToJson(const ExportTable& table, std::string_view accountName, Clock::time_point now,
                   const std::function<std::string(Clock::time_point)>& time) {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const ExportRow& row : table.rows) {
        nlohmann::ordered_json entry;
        entry["id"] = row.id;
        entry["username"] = TextOrNull(row.username);
        entry["full_name"] = TextOrNull(row.fullName);
        entry["private"] = row.isPrivate;
        entry["verified"] = row.isVerified;
        if (table.hasTimestamp) entry["timestamp"] = row.timestamp ? nlohmann::ordered_json(time(*row.timestamp)) : nullptr;
        if (table.hasNewMark) entry["new"] = row.isNew;
        if (table.hasCount) entry["count"] = row.count;
        entries.push_back(std::move(entry));
    }
    nlohmann::ordered_json doc;
    doc["list"] = table.listName;
    doc["account"] = std::string(accountName);
    doc["exported_at"] = time(now);
    doc["entries"] = std::move(entries);
    // Names that are not valid UTF-8 are replaced rather than failing the whole export.
    return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string ExportFileName(std::string_view listName, std::string_view accountName, const std::tm& localTime,
                           ExportFormat format) {
    auto plain = [](std::string_view text) {
        std::string out;
        for (char c : text) {
            const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                              c == '_' || c == '-';
            out += keep ? c : '_';
        }
        // Only dots would make "." or ".."-like names.
        if (out.find_first_not_of('.') == std::string::npos) out = "_" + out;
        return out;
    };
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d_%H-%M-%S", &localTime);
    return plain(listName) + "-" + plain(accountName.empty() ? "account" : accountName) + "-" + when + "." +
           std::string(ExtensionOf(format));
}

std::string WriteExport(const std::string& folder, const ExportTable& table, ExportFormat format,
                        std::string_view accountName, Clock::time_point now) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw std::runtime_error("cannot create the folder " + folder + ": " + error.message());

    const std::string text = format == ExportFormat::Csv ? ToCsv(table) : ToJson(table, accountName, now);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const std::time_t t = Clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const std::string name = ExportFileName(table.listName, accountName, local, format);
    const std::string extension = "." + std::string(ExtensionOf(format));
    const std::string stem = name.substr(0, name.size() - extension.size());
    try {
        for (int attempt = 1; attempt < 1000; ++attempt) {
            const std::string candidate =
                (fs::path(folder) / (attempt == 1 ? name : stem + "-" + std::to_string(attempt) + extension)).string();
            if (host::WriteNewFileAtomic(candidate, bytes)) return candidate;
        }
    } catch (const std::system_error& e) {
        throw std::runtime_error(e.what());
    }
    throw std::runtime_error("no free file name for " + name + " in " + folder);
}

std::string DefaultExportFolder(const host::EnvLookup& env) { return host::DefaultDocumentsFolder(env) + "/Orbilan"; }

}  // namespace orbilan
