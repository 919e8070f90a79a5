/*
 * Prints the stored timeline events about one account, as seen by each signed-in account that has
 * a timeline in the data folder. The words are parsed, the folder is located and locked, and then
 * each owner's timeline is searched for the wanted name or id. Events found go to `out` as text,
 * CSV or JSON, one block per owner, and owners without events are passed over. Finding none at all
 * is an error.
 */
#include "main/HistoryCommand.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>

#include "host/platform/FolderLock.h"
#include "session/StoredAccounts.h"
#include "session/export/TimelineExport.h"
#include "session/timeline/AccountTimeline.h"

namespace orbilan {
namespace {

namespace fs = std::filesystem;

enum class Format { Text, Csv, Json };

struct Options {
    std::string name;
    std::optional<std::string> dataDir;
    Format format = Format::Text;
    bool help = false;
};

constexpr const char* USAGE = "usage: orbilan history NAME [--data-dir DIR] [--format text|csv|json]\n";

// Works from left to right and stops at the first error or help word, so `--help` needs no NAME
// but doesn't hide a mistake before it.
std::optional<Options> Parse(std::span<const std::string> args, std::ostream& err) {
    Options options;
    bool named = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        }
        if (arg == "--data-dir" || arg == "--format") {
            if (i + 1 >= args.size()) {
                err << "orbilan history: " << arg << " needs a value\n" << USAGE;
                return std::nullopt;
            }
            const std::string& v = args[++i];
            if (arg == "--data-dir") options.dataDir = v;
            else if (v == "text") options.format = Format::Text;
            else if (v == "csv") options.format = Format::Csv;
            else if (v == "json") options.format = Format::Json;
            else {
                err << "orbilan history: --format is text, csv or json, not " << v << "\n";
                return std::nullopt;
            }
        } else if (arg.starts_with("-") || named) {
            err << "orbilan history: unexpected " << arg << "\n" << USAGE;
            return std::nullopt;
        } else {
            options.name = arg;
            named = true;
        }
    }
    // An empty NAME must stop here too: the digits test in RunHistoryCommand holds for an empty
    // string, and std::stoll would then throw.
    if (!named || options.name.empty()) {
        err << "orbilan history: which account? " << USAGE;
        return std::nullopt;
    }
    return options;
}

// There is no default case, so a kind outside the enumerators gets an empty caption.
std::string_view Caption(TimelineEventKind kind) {
    switch (kind) {
        case TimelineEventKind::StartedFollowing: return "started following you";
        case TimelineEventKind::StoppedFollowing: return "stopped following you";
        case TimelineEventKind::CameBack: return "came back";
        case TimelineEventKind::BecameUnavailable: return "became unavailable";
        case TimelineEventKind::AvailableAgain: return "available again";
        case TimelineEventKind::YouFollowed: return "you followed";
        case TimelineEventKind::YouUnfollowed: return "you unfollowed";
        case TimelineEventKind::FirstViewedStory: return "first seen viewing your story";
        case TimelineEventKind::FirstViewedProfile: return "first seen viewing your profile";
    }
    return {};
}

}  // namespace

int RunHistoryCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                      const host::EnvLookup& env) {
    std::optional<Options> options = Parse(args, err);
    if (!options) return 2;
    if (options->help) {
        out << USAGE
            << "  NAME             the account's user name (as the timeline last saw it) or id\n"
               "  --data-dir DIR   the private data folder (also ORBILAN_DATA_DIR)\n"
               "  --format F       text (default), csv or json: one row an event, oldest first\n";
        return 0;
    }
    std::string dataDir;
    try {
        dataDir = host::DataDir::DefaultFolder(options->dataDir, env);
    } catch (const std::exception& e) {
        err << "orbilan history: " << e.what() << "\n";
        return 1;
    }
    if (!fs::is_directory(dataDir)) {
        err << "orbilan history: no data folder at " << dataDir << "\n";
        return 1;
    }
    // Held to the end of the function, so the timelines are read under the lock. The optional lets
    // it outlive the try block that reports a failure.
    std::optional<host::FolderLock> lock;
    try {
        lock.emplace(dataDir);
    } catch (const std::exception& e) {
        err << "orbilan history: " << e.what() << "\n";
        return 1;
    }

    // No sink is added, so what the timelines log doesn't mix with the printed events.
    host::Log log;
    const std::map<int64_t, std::string> owners = KnownAccountNames(dataDir);
    const auto now = std::chrono::system_clock::now();
    bool found = false;
    for (int64_t owner : AccountsWithTimeline(dataDir)) {
        AccountTimeline timeline(dataDir, owner, log);
        // The name is tried first and digits count as an id only when no name matches. "12345"
        // therefore means the account called 12345 if this owner's timeline knows one, otherwise
        // the account with that id. The answer may differ from owner to owner.
        std::optional<int64_t> id = timeline.FindAccount(options->name);
        std::vector<TimelineEventDD> events;
        if (id) {
            events = timeline.ReadEvents(*id);
        } else if (options->name.find_first_not_of("0123456789") == std::string::npos) {
            events = timeline.ReadEvents(std::stoll(options->name));
        }
        // Besides skipping owners with nothing to tell, this guarantees that events.back() below
        // has an element.
        if (events.empty()) continue;
        found = true;
        const auto ownerName = owners.contains(owner) ? owners.at(owner) : std::to_string(owner);
        const ExportSheet sheet = TimelineSheet(events);
        if (options->format == Format::Csv) {
            out << ToCsv(sheet);
        } else if (options->format == Format::Json) {
            out << ToJson(sheet, ownerName, now);
        } else {
            // Events run oldest first, so the last one carries the most recent user name stored
            // here, which may differ from the NAME or id that was typed.
            out << events.back().username << " (id " << events.back().accountId << ") and " << ownerName << ":\n";
            for (const TimelineEventDD& event : events) {
                out << "  " << Iso8601Local(event.at) << "  " << Caption(event.kind) << "\n";
            }
        }
    }
    // Reached with `found` unset both when the folder has no timelines and when none of them
    // mentions the account.
    if (!found) {
        err << "orbilan history: nothing is stored about " << options->name << " in " << dataDir << "\n";
        return 1;
    }
    return 0;
}

}  // namespace orbilan
