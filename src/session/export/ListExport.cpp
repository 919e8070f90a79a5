/*
 * Builds export tables from account lists, histories, rankings and stories, renders a table or
 * sheet as CSV or JSON text, and writes that text as a new file. The table's flags, not the row
 * contents, decide which optional columns appear, so a builder must set flags and row fields
 * together. Both renderers pass names through the escaping helpers and moments through a
 * caller-supplied function, with repeats served from a one-entry cache. WriteExport ties the steps
 * together: render, derive a file name, then try names until one can be created.
 */
#include "session/export/ListExport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "host/platform/Files.h"
#include "host/platform/UserDirs.h"

namespace orbilan {
namespace {

using Clock = std::chrono::system_clock;

// gmtime_r fills the caller's struct, so no static buffer is shared between calls as it is with
// gmtime.
std::tm UtcTm(std::time_t t) {
    std::tm out{};
    gmtime_r(&t, &out);
    return out;
}

// A text cell: quoted when it holds a separator, a quote or a line break, quotes doubled. A text a spreadsheet
// would evaluate keeps its meaning as text. Appends in place: an export runs this for every name of 10^5 rows.
void AppendCsvText(std::string& out, const std::optional<std::string>& text) {
    // An absent text leaves the cell empty, so in CSV it looks the same as an empty text; JSON
    // keeps the two apart.
    if (!text) return;
    const std::string_view field = *text;
    // Only the first character decides. The size test must come first, because field[0] does not
    // exist for an empty text.
    const bool formula = !field.empty() && (field[0] == '=' || field[0] == '+' || field[0] == '-' || field[0] == '@' ||
                                            field[0] == '\t' || field[0] == '\r');
    const bool quoted = field.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) out += '"';
    // The apostrophe goes after the opening quote so that it is part of the cell's value: =1,2
    // becomes "'=1,2" while -a, which needs no quoting, becomes '-a.
    if (formula) out += '\'';
    if (!quoted) {
        out += field;
    } else {
        for (char c : field) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
}

// The text of a moment, made once for a run of rows with the same moment (the viewers of one story, the entries
// of one save).
class MomentTexts {
public:
    // Keeps a reference to the function, which must therefore outlive this object; the renderers
    // make it a local beside their own parameter.
    explicit MomentTexts(const std::function<std::string(Clock::time_point)>& time) : time_(time) {}
    const std::string& operator()(Clock::time_point moment) {
        // The returned reference holds until a call with a different moment overwrites the text.
        // last_ is set after time_ has returned, so if time_ throws, the old moment and the old
        // text still belong together.
        if (!last_ || *last_ != moment) {
            text_ = time_(moment);
            last_ = moment;
        }
        return text_;
    }

private:
    const std::function<std::string(Clock::time_point)>& time_;
    std::optional<Clock::time_point> last_;
    std::string text_;
};

std::string_view Bool(bool value) { return value ? "true" : "false"; }

// The length of the well-formed UTF-8 sequence at the start of `text`, 0 when it is not one (a stray or missing
// continuation byte, an overlong form, a surrogate, beyond U+10FFFF).
size_t Utf8SequenceLength(std::string_view text) {
    // Reads byte 0 at once, so the text must not be empty. The cast to unsigned matters because
    // char may be signed, and 0xC3 would then compare as negative.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    // C0 and C1 are left out since they could only start overlong forms, and leads above F4 would
    // pass U+10FFFF. Bytes 80 to BF are continuations and cannot lead, so they end in the final
    // branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After E0 a second byte below A0 would be an overlong form; after ED one above 9F would
        // be a surrogate. ED A0 80 is thus refused, while ED 9F BF passes.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The length test must stay first: it stops the evaluation before byte(1) could read past the
    // end of a cut-off sequence.
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

// A JSON string; a byte that is not part of well-formed UTF-8 becomes U+FFFD, so a name from the service that is
// not valid text cannot make the whole file unreadable.
void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    // There is no step in the loop header because each branch advances i itself, by a run, a
    // sequence or one byte. A new branch has to do so too, or the loop never ends.
    for (size_t i = 0; i < text.size();) {
        // Plain characters go in runs.
        size_t plain = i;
        while (plain < text.size() && static_cast<unsigned char>(text[plain]) >= 0x20 &&
               static_cast<unsigned char>(text[plain]) < 0x80 && text[plain] != '"' && text[plain] != '\\') {
            ++plain;
        }
        if (plain > i) {
            out.append(text, i, plain - i);
            i = plain;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            if (const size_t length = Utf8SequenceLength(text.substr(i))) {
                out.append(text, i, length);
                i += length;
            } else {
                // Skips one byte only, so that valid text right after the damage is kept. E2 82
                // followed by A gives two replacement characters and then A.
                out += "\xEF\xBF\xBD";
                ++i;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

// An absent text becomes null and an empty one "", so a reader can tell them apart.
void AppendJsonText(std::string& out, const std::optional<std::string>& text) {
    if (text) {
        AppendJsonString(out, *text);
    } else {
        out += "null";
    }
}

}  // namespace

std::string_view ExtensionOf(ExportFormat format) { return format == ExportFormat::Csv ? "csv" : "json"; }

// Fills the columns each list has. timestamp, isNew and count keep their defaults for the caller
// to set.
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
    // Positional initialisation in the order name, timestamp, new mark, count, rows; reordering
    // the fields of ExportTable would silently switch on other columns. An empty isNew converts to
    // false and so drops the new column.
    ExportTable table{std::move(listName), false, static_cast<bool>(isNew), false, {}};
    table.rows.reserve(list.size());
    for (const FollowerPtr& account : list) {
        // Null accounts are skipped, so the table can have fewer rows than the list.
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

// Makes one pass over the stories, with one row per viewer id and a map from id to row. If A
// viewed stories taken at 300 and 100 and B only the second, A gets count 2 and moment 300, B
// count 1 and moment 100. The name columns come from the viewer's first appearance.
ExportTable ViewersTableOf(std::string listName, const StoryItemDDList& stories) {
    struct Seen {
        // An index rather than a pointer, because rows may reallocate as it grows.
        size_t row;
        int64_t lastTaken;
    };
    ExportTable table{std::move(listName), true, false, true, {}};
    std::unordered_map<int64_t, Seen> seen;
    for (const auto& story : stories) {
        if (!story) continue;
        for (const FollowerPtr& viewer : story->StoryViewers) {
            if (!viewer) continue;
            // rows.size() is read before the push below, so for a new id it is exactly the index
            // the new row will get. For a known id the stored entry is left as it is.
            auto [it, added] = seen.try_emplace(viewer->Id, Seen{table.rows.size(), story->TakenAtTimestamp});
            if (added) table.rows.push_back(RowOf(*viewer));
            ExportRow& row = table.rows[it->second.row];
            ++row.count;
            // The stories need not be sorted by time, hence the maximum instead of the last value
            // met.
            it->second.lastTaken = std::max(it->second.lastTaken, story->TakenAtTimestamp);
        }
    }
    // Must run before the sort, since the stored indexes refer to the unsorted rows.
    for (const auto& [id, s] : seen) table.rows[s.row].timestamp = Clock::from_time_t(static_cast<std::time_t>(s.lastTaken));
    // Stability keeps viewers with equal counts in the order they were first met.
    std::stable_sort(table.rows.begin(), table.rows.end(),
                     [](const ExportRow& a, const ExportRow& b) { return a.count > b.count; });
    return table;
}

std::string Iso8601(Clock::time_point moment, int utcOffsetSeconds) {
    // floor rounds towards the past also before 1970: half a second before the epoch becomes -1,
    // not 0.
    const std::time_t t = Clock::to_time_t(std::chrono::floor<std::chrono::seconds>(moment));
    // Shifting the time and reading it as UTC gives the wall clock at that offset. Moment 0 with
    // offset 3600 prints as 1970-01-01T01:00:00+01:00.
    const std::tm shifted = UtcTm(t + utcOffsetSeconds);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &shifted);
    // Works on the absolute value and writes the sign separately, as a negative value would put
    // signs into both number fields. -12600 gives 210 minutes and prints -03:30. Odd seconds of an
    // offset are dropped from the zone text.
    const int minutes = (utcOffsetSeconds < 0 ? -utcOffsetSeconds : utcOffsetSeconds) / 60;
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", utcOffsetSeconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return std::string(when) + zone;
}

// The offset is looked up for this very moment, not for today, so entries from summer and winter
// can carry different offsets in one file.
std::string Iso8601Local(Clock::time_point moment) {
    const std::time_t t = Clock::to_time_t(std::chrono::floor<std::chrono::seconds>(moment));
    std::tm local{};
    localtime_r(&t, &local);
    return Iso8601(moment, static_cast<int>(local.tm_gmtoff));
}

// The header and the rows test the same flags in the same order; a new column must be added at the
// same place in both or the cells shift.
std::string ToCsv(const ExportTable& table, const std::function<std::string(Clock::time_point)>& time) {
    std::string out = "id,username,full_name,private,verified";
    if (table.hasTimestamp) out += ",timestamp";
    if (table.hasNewMark) out += ",new";
    if (table.hasCount) out += ",count";
    out += "\r\n";
    // A guess of 80 bytes a row to avoid repeated growth; longer rows still fit, as the string
    // grows when needed.
    out.reserve(out.size() + table.rows.size() * 80);
    MomentTexts moments(time);
    for (const ExportRow& row : table.rows) {
        out += std::to_string(row.id);
        out += ',';
        AppendCsvText(out, row.username);
        out += ',';
        AppendCsvText(out, row.fullName);
        out += ',';
        out += Bool(row.isPrivate);
        out += ',';
        out += Bool(row.isVerified);
        if (table.hasTimestamp) {
            out += ',';
            // The comma is already written, so a row without a moment keeps an empty cell and the
            // later columns stay in place.
            if (row.timestamp) out += moments(*row.timestamp);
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
    // Written straight into one string, an entry a line: a tree of values first would cost several allocations per
    // row of a list of 10^5.
    std::string out = "{\n  \"list\": ";
    AppendJsonString(out, table.listName);
    out += ",\n  \"account\": ";
    AppendJsonString(out, accountName);
    out += ",\n  \"exported_at\": ";
    AppendJsonString(out, time(now));
    out += ",\n  \"entries\": [";
    out.reserve(out.size() + table.rows.size() * 128);
    MomentTexts moments(time);
    bool first = true;
    for (const ExportRow& row : table.rows) {
        // The separator goes before each entry but the first, which leaves no trailing comma,
        // something JSON does not allow.
        out += first ? "\n    {\"id\": " : ",\n    {\"id\": ";
        first = false;
        out += std::to_string(row.id);
        out += ", \"username\": ";
        AppendJsonText(out, row.username);
        out += ", \"full_name\": ";
        AppendJsonText(out, row.fullName);
        out += ", \"private\": ";
        out += Bool(row.isPrivate);
        out += ", \"verified\": ";
        out += Bool(row.isVerified);
        if (table.hasTimestamp) {
            out += ", \"timestamp\": ";
            if (row.timestamp) {
                // The moment's text comes from a caller-supplied function, so it is escaped like
                // any other string.
                AppendJsonString(out, moments(*row.timestamp));
            } else {
                out += "null";
            }
        }
        if (table.hasNewMark) {
            out += ", \"new\": ";
            out += Bool(row.isNew);
        }
        if (table.hasCount) {
            out += ", \"count\": ";
            out += std::to_string(row.count);
        }
        out += '}';
    }
    // first is still true when there were no rows, and the array then closes on the same line as
    // "entries": [].
    out += first ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

namespace {

// Shared by both sheet formats: `text` supplies the quoting of the format, numbers go out bare,
// and an empty cell appends nothing, so the caller decides how emptiness looks.
template <typename Append>
void AppendCell(std::string& out, const ExportSheet::Cell& cell, MomentTexts& moments, Append text) {
    if (const auto* value = std::get_if<std::string>(&cell)) {
        text(out, *value);
    } else if (const auto* number = std::get_if<int64_t>(&cell)) {
        out += std::to_string(*number);
    } else if (const auto* moment = std::get_if<Clock::time_point>(&cell)) {
        text(out, moments(*moment));
    }
}

}  // namespace

std::string ToCsv(const ExportSheet& sheet, const std::function<std::string(Clock::time_point)>& time) {
    std::string out;
    for (size_t i = 0; i < sheet.columns.size(); ++i) {
        if (i > 0) out += ',';
        out += sheet.columns[i];
    }
    out += "\r\n";
    MomentTexts moments(time);
    auto text = [](std::string& to, const std::string& value) { AppendCsvText(to, value); };
    for (const auto& row : sheet.rows) {
        // An empty cell leaves nothing between its commas, which keeps the following cells under
        // their headers.
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0) out += ',';
            AppendCell(out, row[i], moments, text);
        }
        out += "\r\n";
    }
    return out;
}

std::string ToJson(const ExportSheet& sheet, std::string_view accountName, Clock::time_point now,
                   const std::function<std::string(Clock::time_point)>& time) {
    std::string out = "{\n  \"list\": ";
    AppendJsonString(out, sheet.listName);
    out += ",\n  \"account\": ";
    AppendJsonString(out, accountName);
    out += ",\n  \"exported_at\": ";
    AppendJsonString(out, time(now));
    out += ",\n  \"entries\": [";
    MomentTexts moments(time);
    auto text = [](std::string& to, const std::string& value) { AppendJsonString(to, value); };
    bool first = true;
    for (const auto& row : sheet.rows) {
        out += first ? "\n    {" : ",\n    {";
        first = false;
        // Stops at the shorter of the two, because a cell without a column has no key and a column
        // without a cell has no value. A row with 2 cells under 3 columns yields an object with 2
        // keys.
        for (size_t i = 0; i < row.size() && i < sheet.columns.size(); ++i) {
            if (i > 0) out += ", ";
            AppendJsonString(out, sheet.columns[i]);
            out += ": ";
            // Written here because AppendCell adds nothing for an empty cell, and a key without a
            // value would break the JSON.
            if (std::holds_alternative<std::monostate>(row[i])) out += "null";
            AppendCell(out, row[i], moments, text);
        }
        out += '}';
    }
    out += first ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

std::string ExportFileName(std::string_view listName, std::string_view accountName, const std::tm& localTime,
                           ExportFormat format) {
    // Works byte by byte, so a letter of two UTF-8 bytes becomes two underscores. An empty text
    // becomes "_" and ".." becomes "_..", since neither holds a character other than a dot.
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
    // The text is 19 characters long and uses dashes in the time, so it needs no cleaning by
    // `plain`.
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d_%H-%M-%S", &localTime);
    return plain(listName) + "-" + plain(accountName.empty() ? "account" : accountName) + "-" + when + "." +
           std::string(ExtensionOf(format));
}

namespace {

// Writes the text as a new file named after the list, the account and the moment; never replaces a file.
std::string WriteExportText(const std::string& folder, std::string_view listName, const std::string& text,
                            ExportFormat format, std::string_view accountName, Clock::time_point now) {
    namespace fs = std::filesystem;
    // With the error_code form a failure is reported here as the promised std::runtime_error
    // naming the folder. A folder that already exists is no error.
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw std::runtime_error("cannot create the folder " + folder + ": " + error.message());

    // A view of the text, not a copy; the string is the caller's and outlives every attempt.
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const std::time_t t = Clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const std::string name = ExportFileName(listName, accountName, local, format);
    const std::string extension = "." + std::string(ExtensionOf(format));
    // Cuts the extension off so that the number lands before it: list-name-2026-12-24_15-40-02.csv
    // is followed by list-name-2026-12-24_15-40-02-2.csv.
    const std::string stem = name.substr(0, name.size() - extension.size());
    try {
        // The first attempt uses the plain name, later ones append their own number, up to -999. A
        // false result is taken as a name already in use and moves on to the next; an exception
        // ends the search.
        for (int attempt = 1; attempt < 1000; ++attempt) {
            const std::string candidate =
                (fs::path(folder) / (attempt == 1 ? name : stem + "-" + std::to_string(attempt) + extension)).string();
            if (host::WriteNewFileAtomic(candidate, bytes)) return candidate;
        }
    } catch (const std::system_error& e) {
        // Passes on the message alone, without the error code, so callers deal with one kind of
        // exception.
        throw std::runtime_error(e.what());
    }
    throw std::runtime_error("no free file name for " + name + " in " + folder);
}

}  // namespace

// The same `now` goes into the file name and into the JSON's exported_at, so the two agree. The
// CSV text does not hold the account; there it appears only in the file name.
std::string WriteExport(const std::string& folder, const ExportTable& table, ExportFormat format,
                        std::string_view accountName, Clock::time_point now) {
    return WriteExportText(folder, table.listName,
                           format == ExportFormat::Csv ? ToCsv(table) : ToJson(table, accountName, now), format,
                           accountName, now);
}

std::string WriteExport(const std::string& folder, const ExportSheet& sheet, ExportFormat format,
                        std::string_view accountName, Clock::time_point now) {
    return WriteExportText(folder, sheet.listName,
                           format == ExportFormat::Csv ? ToCsv(sheet) : ToJson(sheet, accountName, now), format,
                           accountName, now);
}

// Only composes the path. The folder itself is created when an export is written to it.
std::string DefaultExportFolder(const host::EnvLookup& env) { return host::DefaultDocumentsFolder(env) + "/Orbilan"; }

}  // namespace orbilan
