#include "session/ViewerHistoryFile.h"

#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#include "host/platform/Files.h"
#include "session/records/JournalCodec.h"

namespace orbilan {
namespace {

using journal::Appender;
using journal::Cursor;

enum Op : uint8_t {
    ACCOUNT = 1,         // account record; takes the next account index
    ACCOUNT_UPDATE = 2,  // index, account record
    ORDER = 6,           // count, entry indexes: the list's order from now on
    ENTRY = 7,           // account index, moment in nanoseconds; takes the next entry index, joins the end
    REMOVE = 8,          // count, entry indexes that leave the list
};

// A journal may grow to twice a fresh copy plus this before a save compacts it.
constexpr uint64_t COMPACT_SLACK = 64 * 1024;

int64_t Nanos(std::chrono::system_clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

std::chrono::system_clock::time_point FromNanos(int64_t nanos) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(nanos)));
}

struct Replay {
    struct Entry {
        uint32_t account;
        int64_t moment;
    };
    std::vector<FollowerPtr> accounts;
    std::vector<Entry> entries;
    std::vector<uint32_t> order;

    // Reads one segment whole before changing anything. Throws ListFormatError.
    void Apply(std::span<const uint8_t> payload) {
        std::vector<std::pair<uint32_t, FollowerPtr>> updates;
        std::vector<FollowerPtr> added;
        std::vector<Entry> newEntries;
        std::vector<uint32_t> removed;
        std::optional<std::vector<uint32_t>> newOrder;
        auto index = [](Cursor& in, size_t bound) {
            const uint64_t value = in.Varint();
            if (value >= bound) throw ListFormatError("index out of range");
            return static_cast<uint32_t>(value);
        };
        Cursor in(payload);
        while (!in.AtEnd()) {
            const size_t accountCount = accounts.size() + added.size();
            const size_t entryCount = entries.size() + newEntries.size();
            switch (in.Byte()) {
                case ACCOUNT: added.push_back(in.Account()); break;
                case ACCOUNT_UPDATE: {
                    const uint32_t at = index(in, accountCount);
                    updates.emplace_back(at, in.Account());
                    break;
                }
                case ENTRY: {
                    const uint32_t account = index(in, accountCount);
                    newEntries.push_back({account, in.Fixed<int64_t>()});
                    break;
                }
                case REMOVE: {
                    const size_t count = in.Count();
                    for (size_t i = 0; i < count; ++i) removed.push_back(index(in, entryCount));
                    break;
                }
                case ORDER: {
                    const size_t count = in.Count();
                    newOrder.emplace();
                    for (size_t i = 0; i < count; ++i) newOrder->push_back(index(in, entryCount));
                    break;
                }
                default: throw ListFormatError("unknown operation");
            }
        }
        const auto firstNew = static_cast<uint32_t>(entries.size());
        accounts.insert(accounts.end(), added.begin(), added.end());
        for (auto& [at, account] : updates) accounts[at] = std::move(account);
        entries.insert(entries.end(), newEntries.begin(), newEntries.end());
        if (newOrder) {
            order = std::move(*newOrder);
            return;
        }
        const absl::flat_hash_set<uint32_t> gone(removed.begin(), removed.end());
        std::erase_if(order, [&](uint32_t entry) { return gone.contains(entry); });
        for (uint32_t entry = firstNew; entry < entries.size(); ++entry) order.push_back(entry);
    }
};

// An entry is the same entry while it holds the same record with the same moment.
struct EntryKey {
    const Follower* account;
    int64_t moment;
    bool operator==(const EntryKey&) const = default;
    template <typename H>
    friend H AbslHashValue(H h, const EntryKey& key) {
        return H::combine(std::move(h), key.account, key.moment);
    }
};

}  // namespace

struct ViewerHistoryFile::Mirror {
    std::vector<FollowerPtr> accounts;  // kept, so no other record can take an address
    std::vector<Follower> accountContent;
    absl::flat_hash_map<const Follower*, uint32_t> accountIndex;
    absl::flat_hash_map<EntryKey, uint32_t> entryIndex;
    uint32_t entryCount = 0;
    std::vector<uint32_t> order;
    uint64_t fileSize = 0;
    uint64_t freshSize = 0;

    uint32_t AddAccount(const FollowerPtr& account) {
        const auto index = static_cast<uint32_t>(accounts.size());
        accounts.push_back(account);
        accountContent.push_back(*account);
        accountIndex.try_emplace(account.get(), index);
        return index;
    }
};

ViewerHistoryFile::ViewerHistoryFile(std::string path, host::Log& log) : path_(std::move(path)), log_(log) {}
ViewerHistoryFile::~ViewerHistoryFile() = default;

FollowerDDList ViewerHistoryFile::Load(AccountPool& accountPool) {
    mirror_.reset();
    std::optional<std::vector<uint8_t>> bytes;
    std::string problem;
    try {
        bytes = host::ReadFile(path_);
    } catch (const std::system_error& error) {
        problem = error.what();
    }
    if (!bytes && problem.empty()) {
        log_.Warning("Load file: " + path_ + " not found.");
        return {};
    }
    if (bytes && bytes->size() >= 4 && std::memcmp(bytes->data(), "ORBL", 4) == 0) {
        // A list of the plain format: read whole; the next save writes the journal.
        try {
            FollowerDDList list = DecodeList<FollowerDD>(*bytes);
            for (FollowerDD& entry : list) entry.follower = accountPool.Intern(std::move(entry.follower));
            log_.Info("Load file: (" + std::to_string(list.size()) + ") " + path_);
            return list;
        } catch (const ListFormatError& error) {
            problem = error.what();
        }
    }
    Replay replay;
    if (bytes && problem.empty()) {
        problem = journal::HeaderProblem(*bytes, RecordType::FollowerDD);
        if (problem.empty()) {
            journal::ReadSegments(*bytes, [&](std::span<const uint8_t> payload) { replay.Apply(payload); }, problem);
        }
    }

    auto mirror = std::make_unique<Mirror>();
    for (FollowerPtr& account : replay.accounts) mirror->AddAccount(accountPool.Intern(std::move(account)));
    for (const Replay::Entry& entry : replay.entries) {
        mirror->entryIndex.try_emplace(EntryKey{mirror->accounts[entry.account].get(), entry.moment},
                                       mirror->entryCount);
        ++mirror->entryCount;
    }
    FollowerDDList list;
    list.reserve(replay.order.size());
    for (uint32_t index : replay.order) {
        const Replay::Entry& entry = replay.entries[index];
        list.push_back(FollowerDD{mirror->accounts[entry.account], FromNanos(entry.moment)});
    }
    mirror->order = std::move(replay.order);
    if (!problem.empty()) {
        std::optional<std::string> aside = host::MoveAside(path_, "unreadable");
        log_.Warning("Load file: " + path_ + " unreadable (" + problem + "); " +
                     (aside ? "moved to " + *aside + "." : "could not be moved aside.") + " Kept " +
                     std::to_string(list.size()) + " entries.");
        return list;
    }
    mirror->fileSize = bytes->size();
    mirror->freshSize = bytes->size();
    mirror_ = std::move(mirror);
    log_.Info("Load file: (" + std::to_string(list.size()) + ") " + path_);
    return list;
}

void ViewerHistoryFile::WriteFresh(const FollowerDDList& list) {
    auto mirror = std::make_unique<Mirror>();
    std::vector<uint8_t> payload;
    Appender out(payload);
    for (const FollowerDD& entry : list) {
        if (!entry.follower) throw std::invalid_argument("a viewer history to save holds an empty account");
        uint32_t account;
        if (auto found = mirror->accountIndex.find(entry.follower.get()); found != mirror->accountIndex.end()) {
            account = found->second;
        } else {
            account = mirror->AddAccount(entry.follower);
            out.Byte(ACCOUNT);
            out.Account(*entry.follower);
        }
        out.Byte(ENTRY);
        out.Varint(account);
        out.Fixed<int64_t>(Nanos(entry.timestamp));
        mirror->entryIndex.try_emplace(EntryKey{entry.follower.get(), Nanos(entry.timestamp)}, mirror->entryCount);
        mirror->order.push_back(mirror->entryCount++);
    }
    std::vector<uint8_t> file = journal::FileHeader(RecordType::FollowerDD);
    if (!payload.empty()) journal::AppendFrame(file, payload);
    host::WriteFileAtomic(path_, file);
    bytesWritten_ += file.size();
    mirror->fileSize = mirror->freshSize = file.size();
    mirror_ = std::move(mirror);
}

void ViewerHistoryFile::Save(const FollowerDDList& list) {
    if (!mirror_) {
        WriteFresh(list);
        return;
    }
    Mirror& m = *mirror_;
    std::vector<uint8_t> payload;
    Appender out(payload);
    uint64_t growth = 0;
    std::vector<FollowerPtr> newAccounts;
    absl::flat_hash_map<const Follower*, uint32_t> newAccountIndex;
    std::vector<EntryKey> newEntries;
    absl::flat_hash_map<EntryKey, uint32_t> newEntryIndex;
    std::vector<uint32_t> target;
    target.reserve(list.size());
    for (const FollowerDD& entry : list) {
        if (!entry.follower) throw std::invalid_argument("a viewer history to save holds an empty account");
        const EntryKey key{entry.follower.get(), Nanos(entry.timestamp)};
        if (auto found = m.entryIndex.find(key); found != m.entryIndex.end()) {
            target.push_back(found->second);
            continue;
        }
        auto [slot, added] = newEntryIndex.try_emplace(key, m.entryCount + static_cast<uint32_t>(newEntries.size()));
        target.push_back(slot->second);
        if (!added) continue;
        const size_t before = payload.size();
        uint32_t account;
        if (auto found = m.accountIndex.find(key.account); found != m.accountIndex.end()) {
            account = found->second;
        } else if (auto fresh = newAccountIndex.find(key.account); fresh != newAccountIndex.end()) {
            account = fresh->second;
        } else {
            account = static_cast<uint32_t>(m.accounts.size() + newAccounts.size());
            newAccountIndex.emplace(key.account, account);
            newAccounts.push_back(entry.follower);
            out.Byte(ACCOUNT);
            out.Account(*entry.follower);
        }
        out.Byte(ENTRY);
        out.Varint(account);
        out.Fixed<int64_t>(key.moment);
        newEntries.push_back(key);
        growth += payload.size() - before;
    }

    std::vector<uint32_t> updated;
    for (uint32_t index = 0; index < m.accounts.size(); ++index) {
        if (*m.accounts[index] == m.accountContent[index]) continue;
        out.Byte(ACCOUNT_UPDATE);
        out.Varint(index);
        out.Account(*m.accounts[index]);
        updated.push_back(index);
    }

    // What the replay would make of removing the entries gone and appending the new ones.
    const absl::flat_hash_set<uint32_t> kept(target.begin(), target.end());
    std::vector<uint32_t> removed;
    std::vector<uint32_t> implied;
    for (uint32_t entry : m.order) {
        if (kept.contains(entry)) {
            implied.push_back(entry);
        } else {
            removed.push_back(entry);
        }
    }
    for (size_t i = 0; i < newEntries.size(); ++i) implied.push_back(m.entryCount + static_cast<uint32_t>(i));
    if (implied == target) {
        if (!removed.empty()) {
            out.Byte(REMOVE);
            out.Varint(removed.size());
            for (uint32_t entry : removed) out.Varint(entry);
        }
    } else {
        out.Byte(ORDER);
        out.Varint(target.size());
        for (uint32_t entry : target) out.Varint(entry);
    }

    if (payload.empty()) return;
    if (m.fileSize + journal::FRAME_SIZE + payload.size() > 2 * (m.freshSize + growth) + COMPACT_SLACK) {
        WriteFresh(list);
        return;
    }
    std::vector<uint8_t> segment;
    journal::AppendFrame(segment, payload);
    host::AppendToFile(path_, segment);
    bytesWritten_ += segment.size();

    for (const FollowerPtr& account : newAccounts) m.AddAccount(account);
    for (uint32_t index : updated) m.accountContent[index] = *m.accounts[index];
    for (const EntryKey& key : newEntries) m.entryIndex.try_emplace(key, m.entryCount++);
    m.order = std::move(target);
    m.fileSize += segment.size();
    m.freshSize += growth;
}

}  // namespace orbilan
