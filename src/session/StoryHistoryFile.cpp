#include "session/StoryHistoryFile.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>

#include "session/JournalAccounts.h"
#include "session/records/JournalCodec.h"
#include "session/records/ListFormat.h"

namespace orbilan {
namespace {

// A segment's payload is a run of operations, each a kind byte and its fields.

enum Op : uint8_t {
    ACCOUNT = journal::ACCOUNT,
    ACCOUNT_UPDATE = journal::ACCOUNT_UPDATE,
    STORY = 3,           // header fields, viewer count, viewer account indexes; takes the next story index
    STORY_HEADER = 4,    // story index, header fields
    VIEWERS = 5,         // story index, viewers kept, count, account indexes appended after them
    ORDER = 6,           // count, story indexes: the list's order from now on
};

struct StoryHeader {
    std::string id;
    int32_t width = 0;
    int32_t height = 0;
    int64_t taken = 0;
    uint64_t pictureKey = 0;

    static StoryHeader Of(const StoryItemDD& story) {
        return {story.Id, story.width, story.height, story.TakenAtTimestamp, story.pictureKey};
    }
    bool operator==(const StoryHeader&) const = default;

    void Write(ByteWriter& out) const {
        out.String(id);
        out.Fixed<int32_t>(width);
        out.Fixed<int32_t>(height);
        out.Fixed<int64_t>(taken);
        out.Fixed<uint64_t>(pictureKey);
    }
    static StoryHeader Read(ByteReader& in) {
        StoryHeader header;
        header.id = in.String();
        header.width = in.Fixed<int32_t>();
        header.height = in.Fixed<int32_t>();
        header.taken = in.Fixed<int64_t>();
        header.pictureKey = in.Fixed<uint64_t>();
        return header;
    }
};

// The order a segment without an ORDER operation leaves: what the list held, then the segment's new stories,
// newest first with equal times in that order.
template <typename TakenOf>
std::vector<uint32_t> ImpliedOrder(std::vector<uint32_t> order, uint32_t firstNew, uint32_t end, TakenOf takenOf) {
    for (uint32_t index = firstNew; index < end; ++index) order.push_back(index);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return takenOf(a) > takenOf(b); });
    return order;
}

// The history as the journal's segments build it up.
struct Replay {
    struct Story {
        StoryHeader header;
        std::vector<uint32_t> viewers;
    };
    std::vector<FollowerPtr> accounts;
    std::vector<Story> stories;
    std::vector<uint32_t> order;

    // Reads one segment whole before changing anything, so a damaged segment leaves the state of the ones
    // before it. Throws ListFormatError.
    void Apply(std::span<const uint8_t> payload) {
        struct Pending {
            Op op = ACCOUNT;
            uint32_t index = 0;
            size_t keep = 0;
            FollowerPtr account;
            StoryHeader header;
            std::vector<uint32_t> list;
        };
        std::vector<Pending> ops;
        size_t accountCount = accounts.size();
        size_t storyCount = stories.size();
        // Viewer counts of stories this segment touches, as they stand after its operations so far.
        absl::flat_hash_map<uint32_t, size_t> viewerCounts;
        auto viewerCount = [&](uint32_t story) {
            auto found = viewerCounts.find(story);
            return found != viewerCounts.end() ? found->second : stories[story].viewers.size();
        };
        auto readIndexes = [](ByteReader& in, size_t bound) {
            std::vector<uint32_t> list(in.Count());
            for (uint32_t& index : list) {
                const uint64_t value = in.Varint();
                if (value >= bound) throw ListFormatError("index out of range");
                index = static_cast<uint32_t>(value);
            }
            return list;
        };
        auto storyIndex = [&](ByteReader& in) {
            const uint64_t value = in.Varint();
            if (value >= storyCount) throw ListFormatError("story index out of range");
            return static_cast<uint32_t>(value);
        };

        ByteReader in(payload);
        bool ordered = false;
        while (!in.AtEnd()) {
            Pending op;
            op.op = static_cast<Op>(in.Byte());
            switch (op.op) {
                case ACCOUNT:
                    op.account = ReadAccountRecord(in);
                    ++accountCount;
                    break;
                case ACCOUNT_UPDATE: {
                    const uint64_t index = in.Varint();
                    if (index >= accountCount) throw ListFormatError("account index out of range");
                    op.index = static_cast<uint32_t>(index);
                    op.account = ReadAccountRecord(in);
                    break;
                }
                case STORY:
                    op.header = StoryHeader::Read(in);
                    op.list = readIndexes(in, accountCount);
                    viewerCounts[static_cast<uint32_t>(storyCount)] = op.list.size();
                    ++storyCount;
                    break;
                case STORY_HEADER:
                    op.index = storyIndex(in);
                    op.header = StoryHeader::Read(in);
                    break;
                case VIEWERS: {
                    op.index = storyIndex(in);
                    op.keep = static_cast<size_t>(in.Varint());
                    if (op.keep > viewerCount(op.index)) throw ListFormatError("viewers kept out of range");
                    op.list = readIndexes(in, accountCount);
                    viewerCounts[op.index] = op.keep + op.list.size();
                    break;
                }
                case ORDER:
                    op.list = readIndexes(in, storyCount);
                    ordered = true;
                    break;
                default: throw ListFormatError("unknown operation " + std::to_string(op.op));
            }
            ops.push_back(std::move(op));
        }

        const auto firstNew = static_cast<uint32_t>(stories.size());
        std::optional<std::vector<uint32_t>> newOrder;
        for (Pending& op : ops) {
            switch (op.op) {
                case ACCOUNT: accounts.push_back(std::move(op.account)); break;
                case ACCOUNT_UPDATE: accounts[op.index] = std::move(op.account); break;
                case STORY: stories.push_back({std::move(op.header), std::move(op.list)}); break;
                case STORY_HEADER: stories[op.index].header = std::move(op.header); break;
                case VIEWERS: {
                    std::vector<uint32_t>& viewers = stories[op.index].viewers;
                    viewers.resize(op.keep);
                    viewers.insert(viewers.end(), op.list.begin(), op.list.end());
                    break;
                }
                case ORDER: newOrder = std::move(op.list); break;
            }
        }
        if (ordered) {
            order = std::move(*newOrder);
        } else {
            order = ImpliedOrder(std::move(order), firstNew, static_cast<uint32_t>(stories.size()),
                                 [&](uint32_t index) { return stories[index].header.taken; });
        }
    }
};

}  // namespace

// What the file holds, as of the last load or save: the objects it was written from, so the next save can tell
// what changed by comparing pointers and, for accounts, contents.
struct StoryHistoryFile::Mirror {
    struct Story {
        std::shared_ptr<StoryItemDD> object;  // kept, so no other story can take its address
        StoryHeader header;
        std::vector<const Follower*> viewers;
    };
    JournalAccounts accounts;
    std::vector<Story> stories;
    absl::flat_hash_map<const StoryItemDD*, uint32_t> storyIndex;
    std::vector<uint32_t> order;
};

StoryHistoryFile::StoryHistoryFile(std::string path, StoryPictures& pictures, host::Log& log)
    : journal_(std::move(path), RecordType::StoryItemDD, log), pictures_(pictures) {}

StoryHistoryFile::~StoryHistoryFile() = default;

void SortNewestFirst(StoryItemDDList& stories) {
    std::stable_sort(stories.begin(), stories.end(), [](const auto& a, const auto& b) {
        return a->TakenAtTimestamp > b->TakenAtTimestamp;
    });
}

StoryItemDDList StoryHistoryFile::Load(AccountPool& accountPool) {
    mirror_.reset();
    auto opened = OpenHistory<StoryItemDD, Replay>(journal_, accountPool, "stories", [&](StoryItemDDList& plain) {
        for (const auto& story : plain) {
            for (FollowerPtr& viewer : story->StoryViewers) viewer = accountPool.Intern(std::move(viewer));
        }
    });
    if (!opened.Replayed()) return std::move(opened.plain);

    auto mirror = std::make_unique<Mirror>();
    mirror->accounts = std::move(opened.accounts);
    Replay& replay = opened.replay;
    std::vector<std::shared_ptr<StoryItemDD>> objects;
    objects.reserve(replay.stories.size());
    for (Replay::Story& stored : replay.stories) {
        auto story = std::make_shared<StoryItemDD>();
        story->Id = stored.header.id;
        story->width = stored.header.width;
        story->height = stored.header.height;
        story->TakenAtTimestamp = stored.header.taken;
        story->pictureKey = stored.header.pictureKey;
        story->StoryViewers.reserve(stored.viewers.size());
        Mirror::Story saved{story, stored.header, {}};
        saved.viewers.reserve(stored.viewers.size());
        for (uint32_t index : stored.viewers) {
            story->StoryViewers.push_back(mirror->accounts.At(index));
            saved.viewers.push_back(mirror->accounts.At(index).get());
        }
        mirror->storyIndex.try_emplace(story.get(), static_cast<uint32_t>(mirror->stories.size()));
        mirror->stories.push_back(std::move(saved));
        objects.push_back(std::move(story));
    }
    StoryItemDDList list;
    list.reserve(replay.order.size());
    for (uint32_t index : replay.order) list.push_back(objects[index]);
    mirror->order = std::move(replay.order);
    // Of a damaged file, the intact part is kept in memory.
    if (journal_.Finish(list.size(), "stories")) mirror_ = std::move(mirror);
    return list;
}

void StoryHistoryFile::StorePictures(const StoryItemDDList& ordered) {
    for (const auto& story : ordered) {
        if (story->imageData.empty()) continue;
        story->pictureKey = pictures_.Store(story->Id, story->imageData);
    }
}

namespace {

void ReleasePictures(const StoryItemDDList& ordered) {
    for (const auto& story : ordered) {
        if (story->pictureKey == 0 || story->imageData.empty()) continue;
        std::vector<uint8_t>().swap(story->imageData);
    }
}

}  // namespace

void StoryHistoryFile::WriteFresh(const StoryItemDDList& ordered) {
    auto mirror = std::make_unique<Mirror>();
    std::vector<uint8_t> accountOps;
    std::vector<uint8_t> storyOps;
    ByteWriter accountsOut(accountOps);
    ByteWriter storiesOut(storyOps);
    for (const auto& story : ordered) {
        Mirror::Story saved{story, StoryHeader::Of(*story), {}};
        saved.viewers.reserve(story->StoryViewers.size());
        std::vector<uint32_t> viewers;
        viewers.reserve(story->StoryViewers.size());
        for (const FollowerPtr& viewer : story->StoryViewers) {
            if (!viewer) throw std::invalid_argument("story " + story->Id + " holds an empty viewer");
            viewers.push_back(mirror->accounts.IndexOrAdd(viewer, accountsOut));
            saved.viewers.push_back(viewer.get());
        }
        storiesOut.Byte(STORY);
        saved.header.Write(storiesOut);
        storiesOut.Varint(viewers.size());
        for (uint32_t index : viewers) storiesOut.Varint(index);
        mirror->order.push_back(static_cast<uint32_t>(mirror->stories.size()));
        mirror->storyIndex.try_emplace(story.get(), static_cast<uint32_t>(mirror->stories.size()));
        mirror->stories.push_back(std::move(saved));
    }
    accountOps.insert(accountOps.end(), storyOps.begin(), storyOps.end());
    journal_.WriteFresh(accountOps);
    mirror_ = std::move(mirror);
}

void StoryHistoryFile::Save(const StoryItemDDList& stories) {
    StoryItemDDList ordered = stories;
    for (const auto& story : ordered) {
        if (!story) throw std::invalid_argument("a story history to save holds an empty story");
    }
    SortNewestFirst(ordered);
    StorePictures(ordered);
    if (!mirror_) {
        WriteFresh(ordered);
        ReleasePictures(ordered);
        return;
    }
    SavePlan plan = Plan(ordered);
    if (!plan.Empty()) {
        const Segment segment = Encode(plan);
        if (journal_.Append(segment.payload, segment.growth)) {
            Commit(std::move(plan));
        } else {
            WriteFresh(ordered);
        }
    }
    ReleasePictures(ordered);
}

StoryHistoryFile::SavePlan StoryHistoryFile::Plan(const StoryItemDDList& ordered) {
    Mirror& m = *mirror_;
    SavePlan plan{JournalAccounts::Change(m.accounts), {}, {}, true};
    auto appendViewers = [&](SavePlan::Change& change) {
        const FollowerList& viewers = change.story->StoryViewers;
        change.appended.reserve(viewers.size() - change.keep);
        for (size_t i = change.keep; i < viewers.size(); ++i) {
            if (!viewers[i]) throw std::invalid_argument("story " + change.story->Id + " holds an empty viewer");
            change.appended.push_back(plan.accounts.IndexOf(viewers[i]));
        }
    };

    absl::flat_hash_map<const StoryItemDD*, uint32_t> newStoryIndex;
    // The times the replay will sort by: the new headers where this save changes them.
    absl::flat_hash_map<uint32_t, int64_t> newTimes;
    std::vector<int64_t> addedTimes;
    plan.order.reserve(ordered.size());
    for (const auto& story : ordered) {
        if (auto found = m.storyIndex.find(story.get()); found != m.storyIndex.end()) {
            const uint32_t index = found->second;
            plan.order.push_back(index);
            const Mirror::Story& saved = m.stories[index];
            const FollowerList& viewers = story->StoryViewers;
            size_t keep = 0;
            const size_t common = std::min(viewers.size(), saved.viewers.size());
            while (keep < common && viewers[keep].get() == saved.viewers[keep]) ++keep;
            const bool viewersChanged = keep != saved.viewers.size() || keep != viewers.size();
            const bool headerChanged = !(StoryHeader::Of(*story) == saved.header);
            if (!headerChanged && !viewersChanged) continue;
            SavePlan::Change change{index, story, false, headerChanged, viewersChanged, keep, {}};
            if (viewersChanged) appendViewers(change);
            if (headerChanged) newTimes[index] = story->TakenAtTimestamp;
            plan.changes.push_back(std::move(change));
            continue;
        }
        auto [slot, added] = newStoryIndex.try_emplace(
            story.get(), static_cast<uint32_t>(m.stories.size() + addedTimes.size()));
        plan.order.push_back(slot->second);
        if (!added) continue;
        SavePlan::Change change{slot->second, story, true, true, true, 0, {}};
        appendViewers(change);
        addedTimes.push_back(story->TakenAtTimestamp);
        plan.changes.push_back(std::move(change));
    }
    plan.accounts.FindUpdates();

    auto takenOf = [&](uint32_t index) -> int64_t {
        if (index >= m.stories.size()) return addedTimes[index - m.stories.size()];
        auto found = newTimes.find(index);
        return found != newTimes.end() ? found->second : m.stories[index].header.taken;
    };
    const auto storyEnd = static_cast<uint32_t>(m.stories.size() + addedTimes.size());
    plan.orderImplied =
        ImpliedOrder(m.order, static_cast<uint32_t>(m.stories.size()), storyEnd, takenOf) == plan.order;
    return plan;
}

StoryHistoryFile::Segment StoryHistoryFile::Encode(const SavePlan& plan) {
    Segment segment;
    ByteWriter out(segment.payload);
    segment.growth = plan.accounts.Write(out);
    auto writeViewers = [&](const SavePlan::Change& change) {
        out.Varint(change.appended.size());
        for (uint32_t index : change.appended) out.Varint(index);
    };
    for (const SavePlan::Change& change : plan.changes) {
        const size_t before = out.Size();
        if (change.added) {
            out.Byte(STORY);
            StoryHeader::Of(*change.story).Write(out);
            writeViewers(change);
            segment.growth += out.Size() - before;
            continue;
        }
        if (change.headerChanged) {
            out.Byte(STORY_HEADER);
            out.Varint(change.index);
            StoryHeader::Of(*change.story).Write(out);
        }
        if (change.viewersChanged) {
            const size_t viewersAt = out.Size();
            out.Byte(VIEWERS);
            out.Varint(change.index);
            out.Varint(change.keep);
            writeViewers(change);
            segment.growth += out.Size() - viewersAt;
        }
    }
    if (!plan.orderImplied) {
        out.Byte(ORDER);
        out.Varint(plan.order.size());
        for (uint32_t index : plan.order) out.Varint(index);
    }
    return segment;
}

void StoryHistoryFile::Commit(SavePlan&& plan) {
    Mirror& m = *mirror_;
    plan.accounts.Commit();
    auto viewerPointers = [](const FollowerList& viewers, size_t from, std::vector<const Follower*>& out) {
        for (size_t i = from; i < viewers.size(); ++i) out.push_back(viewers[i].get());
    };
    for (const SavePlan::Change& change : plan.changes) {
        if (change.added) {
            Mirror::Story saved{change.story, StoryHeader::Of(*change.story), {}};
            saved.viewers.reserve(change.story->StoryViewers.size());
            viewerPointers(change.story->StoryViewers, 0, saved.viewers);
            m.storyIndex.try_emplace(change.story.get(), static_cast<uint32_t>(m.stories.size()));
            m.stories.push_back(std::move(saved));
            continue;
        }
        Mirror::Story& saved = m.stories[change.index];
        saved.header = StoryHeader::Of(*change.story);
        if (!change.viewersChanged) continue;
        saved.viewers.resize(change.keep);
        viewerPointers(change.story->StoryViewers, change.keep, saved.viewers);
    }
    m.order = std::move(plan.order);
}

}  // namespace orbilan
