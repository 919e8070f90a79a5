#include "session/ViewerHistoryFile.h"

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#include "session/JournalAccounts.h"
#include "session/records/JournalCodec.h"

namespace orbilan {
namespace {


enum Op : uint8_t {
    ACCOUNT = journal::ACCOUNT,
    ACCOUNT_UPDATE = journal::ACCOUNT_UPDATE,
    ORDER = 6,           // count, entry indexes: the list's order from now on
    ENTRY = 7,           // account index, moment in nanoseconds; takes the next entry index, joins the end
    REMOVE = 8,          // count, entry indexes that leave the list
};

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
        auto index = [](ByteReader& in, size_t bound) {
            const uint64_t value = in.Varint();
            if (value >= bound) throw ListFormatError("index out of range");
            return static_cast<uint32_t>(value);
        };
        ByteReader in(payload);
        while (!in.AtEnd()) {
            const size_t accountCount = accounts.size() + added.size();
            const size_t entryCount = entries.size() + newEntries.size();
            switch (in.Byte()) {
                case ACCOUNT: added.push_back(ReadAccountRecord(in)); break;
                case ACCOUNT_UPDATE: {
                    const uint32_t at = index(in, accountCount);
                    updates.emplace_back(at, ReadAccountRecord(in));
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
    JournalAccounts accounts;
    absl::flat_hash_map<EntryKey, uint32_t> entryIndex;
    uint32_t entryCount = 0;
    std::vector<uint32_t> order;
};

ViewerHistoryFile::ViewerHistoryFile(std::string path, host::Log& log)
    : journal_(std::move(path), RecordType::FollowerDD, log) {}
ViewerHistoryFile::~ViewerHistoryFile() = default;

FollowerDDList ViewerHistoryFile::Load(AccountPool& accountPool) {
    mirror_.reset();
    auto opened = OpenHistory<FollowerDD, Replay>(journal_, accountPool, "entries", [&](FollowerDDList& plain) {
        for (FollowerDD& entry : plain) entry.follower = accountPool.Intern(std::move(entry.follower));
    });
    if (!opened.Replayed()) return std::move(opened.plain);

    auto mirror = std::make_unique<Mirror>();
    mirror->accounts = std::move(opened.accounts);
    const Replay& replay = opened.replay;
    for (const Replay::Entry& entry : replay.entries) {
        mirror->entryIndex.try_emplace(EntryKey{mirror->accounts.At(entry.account).get(), entry.moment},
                                       mirror->entryCount);
        ++mirror->entryCount;
    }
    FollowerDDList list;
    list.reserve(replay.order.size());
    for (uint32_t index : replay.order) {
        const Replay::Entry& entry = replay.entries[index];
        list.push_back(FollowerDD{mirror->accounts.At(entry.account), FromNanos(entry.moment)});
    }
    mirror->order = std::move(replay.order);
    if (journal_.Finish(list.size(), "entries")) mirror_ = std::move(mirror);
    return list;
}

void ViewerHistoryFile::WriteFresh(const FollowerDDList& list) {
    auto mirror = std::make_unique<Mirror>();
    std::vector<uint8_t> payload;
    ByteWriter out(payload);
    for (const FollowerDD& entry : list) {
        if (!entry.follower) throw std::invalid_argument("a viewer history to save holds an empty account");
        const uint32_t account = mirror->accounts.IndexOrAdd(entry.follower, out);
        out.Byte(ENTRY);
        out.Varint(account);
        out.Fixed<int64_t>(Nanos(entry.timestamp));
        mirror->entryIndex.try_emplace(EntryKey{entry.follower.get(), Nanos(entry.timestamp)}, mirror->entryCount);
        mirror->order.push_back(mirror->entryCount++);
    }
    journal_.WriteFresh(payload);
    mirror_ = std::move(mirror);
}

void ViewerHistoryFile::Save(const FollowerDDList& list) {
    if (!mirror_) {
        WriteFresh(list);
        return;
    }
    Mirror& m = *mirror_;
    std::vector<uint8_t> payload;
    std::vector<uint8_t> entryOps;
    ByteWriter out(payload);
    ByteWriter entryOut(entryOps);
    uint64_t growth = 0;
    JournalAccounts::Change accountChange(m.accounts);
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
        const uint32_t account = accountChange.IndexOf(entry.follower);
        entryOut.Byte(ENTRY);
        entryOut.Varint(account);
        entryOut.Fixed<int64_t>(key.moment);
        newEntries.push_back(key);
    }
    accountChange.FindUpdates();
    // The accounts go first, so every entry's account is held when the replay meets it.
    growth = accountChange.Write(out) + entryOps.size();
    payload.insert(payload.end(), entryOps.begin(), entryOps.end());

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
    if (!journal_.Append(payload, growth)) {
        WriteFresh(list);
        return;
    }

    accountChange.Commit();
    for (const EntryKey& key : newEntries) m.entryIndex.try_emplace(key, m.entryCount++);
    m.order = std::move(target);
}

}  // namespace orbilan
