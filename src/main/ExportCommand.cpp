/*
 * Writes the lists, timelines and engagement history stored in a data folder as CSV or JSON files,
 * or just lists what is there. The command line is parsed first, then the folder is located and
 * locked, the accounts in it are collected, and each source is read into a table or sheet for
 * WriteExport. Readers that may move or repair a damaged file run on temporary copies through
 * ReadCopies, while plain lists are decoded from bytes in memory. A source that can't be read
 * yields a reason string, is counted as skipped and leaves the rest to go on; a failed write ends
 * the command at once.
 */
#include "main/ExportCommand.h"

#include <chrono>
#include <functional>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <variant>

#include <stdlib.h>

#include "host/platform/Files.h"
#include "host/platform/FolderLock.h"
#include "session/StoryHistoryFile.h"
#include "session/StoryPictures.h"
#include "session/ViewerHistoryFile.h"
#include "session/DiskData.h"
#include "session/records/AccountPool.h"
#include "session/StoredAccounts.h"
#include "session/export/ListExport.h"
#include "session/EngagementAnalysis.h"
#include "session/EngagementHistory.h"
#include "session/export/EngagementExport.h"
#include "session/export/TimelineExport.h"
#include "session/timeline/AccountTimeline.h"
#include "session/records/ListFormat.h"

namespace orbilan {
namespace {

namespace fs = std::filesystem;

// An empty optional means the choice is left for later: `dataDir` and `out` fall back to the
// default folders, and no `account` means every stored account.
struct Options {
    std::optional<std::string> dataDir;
    std::optional<std::string> account;
    ExportFormat format = ExportFormat::Csv;
    std::optional<std::string> out;
    bool list = false;
};

constexpr const char* USAGE =
    "usage: orbilan export [--data-dir DIR] [--account ID|NAME] [--format csv|json] [--out DIR]\n"
    "       orbilan export --list [--data-dir DIR]\n";

// Reads the words from left to right, so a repeated option keeps its last value. On a wrong word
// the message goes to `err` and nothing is returned, which the caller turns into exit code 2.
std::optional<Options> Parse(std::span<const std::string> args, std::ostream& err) {
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next word and moves `i` onto it, so the loop doesn't read the value as an
        // option. For `--out x --list`, the call at i = 0 returns "x" and leaves i = 1, and the
        // loop goes on with `--list` at 2. The word is taken whatever it looks like: `--out
        // --list` names a folder "--list".
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        std::optional<std::string> v;
        if (arg == "--list") {
            options.list = true;
            continue;
        }
        // Unknown names are turned down before a value is asked for, so a mistyped option at the
        // end of the line is reported as unknown, not as lacking a value.
        if (arg != "--data-dir" && arg != "--account" && arg != "--format" && arg != "--out") {
            err << "orbilan export: unknown option " << arg << "\n" << USAGE;
            return std::nullopt;
        }
        if (!(v = value())) {
            err << "orbilan export: " << arg << " needs a value\n";
            return std::nullopt;
        }
        if (arg == "--data-dir") options.dataDir = *v;
        if (arg == "--account") options.account = *v;
        if (arg == "--out") options.out = *v;
        if (arg == "--format") {
            if (*v == "csv") options.format = ExportFormat::Csv;
            else if (*v == "json") options.format = ExportFormat::Json;
            else {
                err << "orbilan export: --format is csv or json, not " << *v << "\n";
                return std::nullopt;
            }
        }
    }
    return options;
}

// The id in digits stands in when the user name isn't known, so messages and WriteExport get a
// name in either case.
std::string NameOf(const StoredAccount& account) {
    return account.username.value_or(std::to_string(account.id));
}

// Exact, case-sensitive comparison with the id in decimal or the user name. A user name made of
// digits can equal another account's id, so one word may select more than one account.
bool Matches(const StoredAccount& account, const std::string& wanted) {
    return std::to_string(account.id) == wanted || (account.username && *account.username == wanted);
}

// Runs `read` on copies of the files (same names, in a temporary folder), so that a loader's handling of damage
// (the file moved aside, the intact part kept) never touches the device's files. Any warning of the read means
// damage; its reason comes back.
std::optional<std::string> ReadCopies(const std::vector<std::string>& paths,
                                      const std::function<void(const std::string& folder, host::Log&)>& read) {
    // mkdtemp writes the unique ending over the six X's in place, so it needs the string's own
    // buffer, and `copyFolder` holds the real name only after the call.
    std::string copyFolder = (fs::temp_directory_path() / "orbilan-export-XXXXXX").string();
    if (!::mkdtemp(copyFolder.data())) return std::string("cannot make a temporary folder to read it");
    // Removes the copies on every way out, also when `read` throws. The error code overload keeps
    // a failed removal from throwing out of the destructor, which would end the process.
    struct Cleanup {
        std::string folder;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } cleanup{copyFolder};
    std::vector<std::pair<std::string, std::string>> copies;
    for (const std::string& path : paths) {
        std::error_code error;
        // A missing file is no problem here: it is passed over and `read` has to cope without it,
        // as with a timeline that has only one of its two files.
        if (!fs::exists(path, error)) continue;
        const std::string copy = copyFolder + "/" + fs::path(path).filename().string();
        fs::copy_file(path, copy, error);
        if (error) return error.message();
        copies.emplace_back(copy, path);
    }

    // A log of its own, so that the captured entries come from this read alone.
    host::Log log;
    auto capture = std::make_shared<host::CaptureSink>();
    log.AddSink(capture);
    read(copyFolder, log);
    // The first entry above Info decides the result and later ones aren't reported. By then `read`
    // may already have filled its caller's variables with the intact part, so callers must drop
    // that data when a reason comes back.
    for (const auto& entry : capture->Entries()) {
        if (entry.level != host::LogLevel::Info) {
            // The copy's path means nothing to the user; the reason after it does.
            std::string reason = entry.line;
            for (const auto& [copy, path] : copies) {
                // For example, "/tmp/orbilan-export-Ab12Cd/x: bad header" becomes "the file: bad
                // header". Only the first mention of each copy is replaced.
                if (size_t at = reason.find(copy); at != std::string::npos) reason.replace(at, copy.size(), "the file");
            }
            return reason;
        }
    }
    return std::nullopt;
}

// A journal (story or viewer history) read from a copy.
template <typename List>
std::variant<List, std::string> ReadJournalCopy(const std::string& path,
                                                const std::function<List(const std::string& copy,
                                                                         const std::string& folder, host::Log&)>& load) {
    // Filled by reference inside the callback, since `read` returns nothing. A reported problem
    // wins over whatever was loaded, so a partial list is never handed on.
    List list;
    const std::string copyName = fs::path(path).filename().string();
    std::optional<std::string> problem = ReadCopies({path}, [&](const std::string& folder, host::Log& log) {
        list = load(folder + "/" + copyName, folder, log);
    });
    if (problem) return *problem;
    return list;
}

// The stored list as rows, or the reason it cannot be read. Reading only: unlike sign-in, an export never moves a
// damaged file aside.
std::variant<ExportTable, std::string> ReadTable(const std::string& path, FileName name) {
    // The first check uses the throwing form of fs::exists, whose filesystem_error is a
    // std::system_error, so a path that can't be examined ends in the handler below as a reason.
    try {
        if (!fs::exists(path)) return std::string("not found");
        const std::string list(FileNameText(name));
        if (name == FileName::stories || name == FileName::my_stories) {
            auto stories = ReadJournalCopy<StoryItemDDList>(
                path, [](const std::string& copy, const std::string& folder, host::Log& log) {
                    // The pictures folder is placed inside the temporary folder as well, so the
                    // loader isn't pointed at the account's own pictures and the cleanup covers
                    // this folder too.
                    StoryPictures pictures(folder + "/pictures", log);
                    AccountPool accounts;
                    return StoryHistoryFile(copy, pictures, log).Load(accounts);
                });
            if (auto* reason = std::get_if<std::string>(&stories)) return *reason;
            return ViewersTableOf(list, std::get<StoryItemDDList>(stories));
        }
        if (IsViewerHistory(name)) {
            auto viewers = ReadJournalCopy<FollowerDDList>(
                path, [](const std::string& copy, const std::string&, host::Log& log) {
                    AccountPool accounts;
                    return ViewerHistoryFile(copy, log).Load(accounts);
                });
            if (auto* reason = std::get_if<std::string>(&viewers)) return *reason;
            return TableOf(list, std::get<FollowerDDList>(viewers));
        }
        // The remaining lists are decoded from memory without a loader that handles damage, so
        // they need no copy.
        std::optional<std::vector<uint8_t>> bytes = host::ReadFile(path);
        if (!bytes) return std::string("not found");
        switch (name) {
            case FileName::profile_viewers:
                // This list and the next share the Follower record but mark new entries with
                // different flags, so each passes its own test to TableOf.
                return TableOf(list, DecodeList<Follower>(*bytes), [](const Follower& f) { return f.IsNewProfileViewer; });
            case FileName::secret_admirers:
                return TableOf(list, DecodeList<Follower>(*bytes), [](const Follower& f) { return f.IsNewSecretAdmirer; });
            case FileName::ordered_story_viewers: return std::string("no list is stored under this name");
            default: return TableOf(list, DecodeList<FollowerDD>(*bytes));
        }
    } catch (const ListFormatError& e) {
        // Format and system errors become the reason, so one bad list doesn't stop the others.
        // Other exception types pass through to the caller.
        return std::string(e.what());
    } catch (const std::system_error& e) {
        return std::string(e.what());
    }
}

// The id and the list's text are joined with nothing between them: id 42 and a text of "abc" give
// "42abc" in the data folder.
std::string ListPath(const std::string& dataDir, int64_t id, FileName name) {
    return (fs::path(dataDir) / (std::to_string(id) + std::string(FileNameText(name)))).string();
}

// The accounts with a stored timeline, named where the folder knows their names.
std::vector<StoredAccount> AccountsWithTimelineIn(const std::string& dataDir) {
    const std::map<int64_t, std::string> names = KnownAccountNames(dataDir);
    std::vector<StoredAccount> accounts;
    for (int64_t id : AccountsWithTimeline(dataDir)) {
        // The same type as for list accounts lets Matches and NameOf serve both. `lists` stays
        // empty, as the timeline is found by id alone.
        StoredAccount account{id, {}, {}};
        if (auto it = names.find(id); it != names.end()) account.username = it->second;
        accounts.push_back(std::move(account));
    }
    return accounts;
}

// Reads every list in full to count its rows, so damage shows up here too. It is only printed: the
// result is 0 either way.
int ListAccounts(const std::string& dataDir, const std::vector<StoredAccount>& accounts, std::ostream& out) {
    for (const StoredAccount& account : accounts) {
        out << account.id << " " << account.username.value_or("(name unknown)") << "\n";
        for (FileName name : account.lists) {
            out << "  " << FileNameText(name) << ": ";
            auto table = ReadTable(ListPath(dataDir, account.id, name), name);
            if (auto* t = std::get_if<ExportTable>(&table)) {
                out << t->rows.size() << (t->rows.size() == 1 ? " entry" : " entries") << "\n";
            } else {
                out << "damaged (" << std::get<std::string>(table) << ")\n";
            }
        }
    }
    return 0;
}

}  // namespace

int RunExportCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                     const host::EnvLookup& env) {
    std::optional<Options> options = Parse(args, err);
    if (!options) return 2;

    std::string dataDir;
    try {
        dataDir = host::DataDir::DefaultFolder(options->dataDir, env);
    } catch (const std::exception& e) {
        err << "orbilan export: " << e.what() << "\n";
        return 1;
    }
    // The demo keeps its data in a temporary folder that it removes at its end: a newcomer exports nothing.
    const char* demoHint =
        "; the demo keeps its data in a temporary folder that it removes when it ends: to keep it, run the demo with "
        "--data-dir DIR and export with --data-dir DIR";
    // Checked before the lock is taken, so a folder that isn't there gets the message with the
    // demo hint.
    if (!fs::is_directory(dataDir)) {
        err << "orbilan export: no data folder at " << dataDir << demoHint << "\n";
        return 1;
    }
    // While the app or a run writes the folder, its files may be between two saves of one run.
    std::optional<host::FolderLock> lock;
    // The optional lets the lock be made inside the try block and still be held until the function
    // returns, through all the reading below.
    try {
        lock.emplace(dataDir);
    } catch (const std::exception& e) {
        err << "orbilan export: " << e.what() << "\n";
        return 1;
    }
    // Collected separately because an account may have a timeline but no list files, or the
    // reverse. With --account both are filtered, and it is an error only when neither has a match.
    std::vector<StoredAccount> accounts = FindStoredAccounts(dataDir);
    std::vector<StoredAccount> timelines = AccountsWithTimelineIn(dataDir);
    if (options->account) {
        std::erase_if(accounts, [&](const StoredAccount& a) { return !Matches(a, *options->account); });
        std::erase_if(timelines, [&](const StoredAccount& a) { return !Matches(a, *options->account); });
        if (accounts.empty() && timelines.empty()) {
            err << "orbilan export: no stored lists of " << *options->account << " in " << dataDir << "\n";
            return 1;
        }
    }
    // Returns before an export folder is chosen, so listing works even where there is no default
    // one.
    if (options->list) return ListAccounts(dataDir, accounts, out);
    if (accounts.empty() && timelines.empty()) {
        err << "orbilan export: no stored lists in " << dataDir << demoHint << "\n";
        return 1;
    }

    std::string folder;
    try {
        // The default folder is asked for only without --out, so a failure to find it can be cured
        // by giving one.
        folder = options->out ? *options->out : DefaultExportFolder(env);
    } catch (const std::exception& e) {
        err << "orbilan export: " << e.what() << "; give a folder with --out\n";
        return 1;
    }
    // One moment for the whole export, so its files carry the same time in their names.
    const auto now = std::chrono::system_clock::now();
    int written = 0;
    int skipped = 0;
    for (const StoredAccount& account : accounts) {
        for (FileName name : account.lists) {
            const std::string path = ListPath(dataDir, account.id, name);
            auto table = ReadTable(path, name);
            if (auto* reason = std::get_if<std::string>(&table)) {
                err << "skipped " << path << ": " << *reason << "\n";
                ++skipped;
                continue;
            }
            const ExportTable& t = std::get<ExportTable>(table);
            try {
                const std::string file = WriteExport(folder, t, options->format, NameOf(account), now);
                out << "wrote " << file << " (" << t.rows.size() << (t.rows.size() == 1 ? " entry" : " entries")
                    << ")\n";
                ++written;
            } catch (const std::exception& e) {
                // Later files would go to the same folder, so a failed write ends the run instead
                // of counting as skipped. Files already written stay.
                err << "orbilan export: " << e.what() << "\n";
                return 1;
            }
        }
    }
    for (const StoredAccount& account : timelines) {
        std::vector<RunCountsDD> runs;
        std::vector<TimelineEventDD> events;
        host::Log quiet;
        // Used only to learn the paths of the two files. The reading is done by a second
        // AccountTimeline, opened on the copies, whose `folder` is the temporary one and hides the
        // export folder of the same name.
        const AccountTimeline stored(dataDir, account.id, quiet);
        std::optional<std::string> problem =
            ReadCopies({stored.RunsPath(), stored.EventsPath()}, [&](const std::string& folder, host::Log& log) {
                AccountTimeline timeline(folder, account.id, log);
                runs = timeline.ReadRuns();
                events = timeline.ReadAllEvents();
            });
        if (problem) {
            err << "skipped the timeline of " << NameOf(account) << ": " << *problem << "\n";
            ++skipped;
            continue;
        }
        // Both sheets are written even when one has no rows, in which case the line reads "0
        // rows".
        for (const ExportSheet& sheet : {TimelineSheet(events), RunsSheet(runs)}) {
            try {
                const std::string file = WriteExport(folder, sheet, options->format, NameOf(account), now);
                out << "wrote " << file << " (" << sheet.rows.size() << (sheet.rows.size() == 1 ? " row" : " rows")
                    << ")\n";
                ++written;
            } catch (const std::exception& e) {
                err << "orbilan export: " << e.what() << "\n";
                return 1;
            }
        }
    }
    // The engagement lists that the stored history holds by itself, read from a copy. Ghosts and liked accounts
    // not followed need the followers and followings of a run, which the device does not keep.
    for (const StoredAccount& account : accounts) {
        const std::string path = EngagementFilePath(dataDir, account.id);
        // An account without an engagement file simply has none to export, so this doesn't count
        // as skipped.
        if (!fs::exists(path)) continue;
        EngagementResults results;
        std::optional<std::string> problem = ReadCopies({path}, [&](const std::string& folder, host::Log& log) {
            // ReadCopies keeps file names, so building the path again with the temporary folder
            // leads to the copy.
            results = AnalyseEngagement(EngagementHistoryFile(EngagementFilePath(folder, account.id), log).Load(), {},
                                        {}, {});
        });
        if (problem) {
            err << "skipped the engagement lists of " << NameOf(account) << ": " << *problem << "\n";
            ++skipped;
            continue;
        }
        for (EngagementList list : {EngagementList::TopLikers, EngagementList::DeletedLikesComments,
                                    EngagementList::RemovedTags}) {
            const ExportTable table = EngagementTable(list, results);
            try {
                const std::string file = WriteExport(folder, table, options->format, NameOf(account), now);
                out << "wrote " << file << " (" << table.rows.size() << (table.rows.size() == 1 ? " entry" : " entries")
                    << ")\n";
                ++written;
            } catch (const std::exception& e) {
                err << "orbilan export: " << e.what() << "\n";
                return 1;
            }
        }
    }
    // Skips count sources while `written` counts files: a damaged timeline adds one skip although
    // it would have given two files. With four good lists beside it and no engagement file, this
    // prints "1 list was skipped, 4 written".
    if (skipped > 0) {
        err << skipped << (skipped == 1 ? " list was" : " lists were") << " skipped, " << written << " written\n";
        return 1;
    }
    return 0;
}

}  // namespace orbilan
