/*
 * Checks a story history kept as a journal file, with the pictures stored in separate files beside
 * it. Save compares the list with what the file is known to hold and appends the difference; Load
 * rebuilds the stories, takes viewer records from an AccountPool and leaves pictures on disk. The
 * tests save, then reload through a new object and compare, and they measure the bytes written to
 * see that small changes stay small. Damaged files are moved aside, and the next save starts a new
 * one. An object opened on an existing file loads it before saving, so that it knows what is
 * there.
 */
#include "session/StoryHistoryFile.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include "SessionTestSupport.h"
#include "host/platform/Files.h"
#include "session/DiskData.h"
#include "session/records/ListFormat.h"

namespace orbilan {
namespace {

using testing_support::Account;
using TempFolder = host::testing::TempDir;

// Makes repeatable bytes that differ by seed at each index for the seeds compared here. The term i
// >> 9 changes every 512 bytes, so the pattern does not simply repeat every 256 and a misplaced
// block would show.
std::vector<uint8_t> Picture(size_t size, int seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + seed * 7 + (i >> 9));
    return bytes;
}

// pictureKey is left at its default; saving the story sets it when there is a picture.
std::shared_ptr<StoryItemDD> Story(const std::string& id, int64_t taken, FollowerList viewers,
                                   std::vector<uint8_t> picture = {}) {
    auto story = std::make_shared<StoryItemDD>();
    story->Id = id;
    story->width = 1080;
    story->height = 1920;
    story->TakenAtTimestamp = taken;
    story->StoryViewers = std::move(viewers);
    story->imageData = std::move(picture);
    return story;
}

uint64_t SizeOf(const std::string& path) { return std::filesystem::file_size(path); }

class StoryHistoryFileTest : public ::testing::Test {
protected:
    StoryHistoryFileTest() { log.AddSink(capture); }

    std::string Path() const { return folder.File("42my_stories"); }
    // A new object each time, as after a restart: only the file tells what was saved.
    StoryItemDDList Reload() {
        // A fresh pool makes the loaded records new objects, so comparisons with memory have to go
        // by value.
        AccountPool accounts;
        return StoryHistoryFile(Path(), pictures, log).Load(accounts);
    }
    std::vector<std::string> PictureFiles() const {
        std::vector<std::string> names;
        // A test that saves no picture may have no such folder, which counts as no files.
        if (!std::filesystem::exists(pictures.Folder())) return names;
        for (const auto& entry : std::filesystem::directory_iterator(pictures.Folder())) {
            names.push_back(entry.path().filename());
        }
        // Directory iteration has no defined order, so the names are sorted to make results
        // comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Memory and the reloaded file hold the same stories, viewers (with every field) and pictures.
    void ExpectSameAsFile(const StoryItemDDList& memory) {
        // The file keeps stories newest first, while Save leaves the caller's list in its own
        // order. Sorting a copy lines both up without disturbing the indexes a test goes on using.
        StoryItemDDList sorted = memory;
        SortNewestFirst(sorted);
        const StoryItemDDList loaded = Reload();
        ASSERT_EQ(loaded.size(), sorted.size());
        for (size_t i = 0; i < loaded.size(); ++i) {
            SCOPED_TRACE("story " + sorted[i]->Id);
            EXPECT_EQ(loaded[i]->Id, sorted[i]->Id);
            EXPECT_EQ(loaded[i]->width, sorted[i]->width);
            EXPECT_EQ(loaded[i]->height, sorted[i]->height);
            EXPECT_EQ(loaded[i]->TakenAtTimestamp, sorted[i]->TakenAtTimestamp);
            EXPECT_TRUE(loaded[i]->imageData.empty()) << "pictures stay on disk until a tile needs them";
            // Both sides read through the picture store, since a saved story in memory has given
            // up its bytes too.
            EXPECT_EQ(pictures.Read(*loaded[i]), pictures.Read(*sorted[i]));
            ASSERT_EQ(loaded[i]->StoryViewers.size(), sorted[i]->StoryViewers.size());
            for (size_t v = 0; v < loaded[i]->StoryViewers.size(); ++v) {
                EXPECT_EQ(*loaded[i]->StoryViewers[v], *sorted[i]->StoryViewers[v]);
            }
        }
    }

    // The picture store uses folder and log, so both have to be declared before it.
    TempFolder folder;
    host::Log log;
    std::shared_ptr<host::CaptureSink> capture = std::make_shared<host::CaptureSink>();
    StoryPictures pictures{folder.File("42story_pictures"), log};
};

TEST_F(StoryHistoryFileTest, ReadsBackEveryFieldPictureAndSharedRecord) {
    FollowerPtr shared = Account(7);
    shared->IsNewNotFollowerViewer = true;
    shared->IsRecentStoryViewer = true;
    FollowerPtr absent = std::make_shared<Follower>();
    // The smallest id there is, on a record with nothing else set, covers the extreme id and
    // absent fields at once.
    absent->Id = INT64_MIN;
    StoryItemDDList history = {Story("s-old", 100, {shared, Account(8)}, Picture(5000, 1)),
                               Story("s-new", 300, {Account(9), shared, absent}, Picture(120'000, 2)),
                               Story("s-mid", 200, {}, {})};

    StoryHistoryFile file(Path(), pictures, log);
    file.Save(history);

    EXPECT_TRUE(history[0]->imageData.empty()) << "saved pictures leave memory";
    EXPECT_NE(history[0]->pictureKey, 0u);
    EXPECT_EQ(history[2]->pictureKey, 0u) << "a story without a picture stores none";
    EXPECT_EQ(PictureFiles().size(), 2u);
    EXPECT_EQ(std::filesystem::status(folder.File("42story_pictures")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all)
        << "the pictures are as private as the data folder";
    ExpectSameAsFile(history);
    EXPECT_EQ(pictures.Read(*history[1]), Picture(120'000, 2)) << "every byte of every picture";

    const StoryItemDDList loaded = Reload();
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{loaded[0]->Id, loaded[1]->Id, loaded[2]->Id}),
              (std::vector<std::string>{"s-new", "s-mid", "s-old"}));
    // After loading, the newest story comes first: index 0 is s-new, whose second viewer is the
    // shared account, and index 2 is s-old, whose first viewer it is.
    EXPECT_EQ(loaded[0]->StoryViewers[1], loaded[2]->StoryViewers[0]) << "one record in both stories, as before";
    // Two loads so far: one inside ExpectSameAsFile and one by Reload above.
    EXPECT_EQ(capture->Count("Load file: (3) " + Path()), 2u);
}

// Each change is one save; afterwards the file must read back as memory holds it, and the save must have written
// little more than the change itself.
TEST_F(StoryHistoryFileTest, EverySaveWritesWhatChangedAndTheFileFollows) {
    FollowerList accounts;
    for (int64_t id = 1; id <= 200; ++id) accounts.push_back(Account(id));
    StoryItemDDList history;
    for (int i = 0; i < 20; ++i) {
        // Story i is viewed by the first 100 + i accounts, so the last one reaches account index
        // 118 and the file knows no account beyond that. The cases below rely on this.
        history.push_back(Story("s" + std::to_string(i), 1000 + i, FollowerList(accounts.begin(), accounts.begin() + 100 + i),
                                Picture(20'000, i)));
    }
    StoryHistoryFile file(Path(), pictures, log);
    file.Save(history);
    const uint64_t freshSize = SizeOf(Path());

    struct Case {
        const char* change;
        std::function<void()> apply;
        uint64_t mostBytes;  // journal bytes this save may write
    };
    // The cases build on each other, since one history and one file run through all of them.
    // Account index 150 is new to the file and costs a full record; index 110 is already known
    // from later stories, so a short reference is enough. Once the new story is inserted at the
    // front, all indexes shift by one, and history[5] is s4.
    const Case cases[] = {
        {"nothing", [] {}, 0},
        {"a viewer appended, new to the file", [&] { history[3]->StoryViewers.push_back(accounts[150]); }, 60},
        {"a viewer appended", [&] { history[4]->StoryViewers.push_back(accounts[110]); }, 24},
        {"a mark cleared", [&] { accounts[4]->IsNewNotFollowerViewer = !accounts[4]->IsNewNotFollowerViewer; }, 60},
        {"a new story with new accounts",
         [&] {
             FollowerList viewers = {Account(500), Account(501), accounts[0]};
             history.insert(history.begin(), Story("s-new", 5000, viewers, Picture(30'000, 99)));
         },
         200},
        {"a story dated older than all", [&] { history.push_back(Story("s-oldest", 1, {accounts[1]}, {})); }, 60},
        {"a viewer replaced by another record of the account",
         // Rewrites the story's viewers from the changed one on; the merges only ever append.
         [&] { history[5]->StoryViewers[0] = Account(history[5]->StoryViewers[0]->Id); }, 300},
        {"a picture fetched later", [&] { history.back()->imageData = Picture(1000, 5); }, 60},
        {"a story gone from the list", [&] { history.erase(history.begin() + 7); }, 80},
        {"an equal time ordered differently",
         [&] {
             history[8]->TakenAtTimestamp = history[9]->TakenAtTimestamp;
             std::swap(history[8], history[9]);
         },
         120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // The counter runs over the life of the object, so each case looks at the difference.
        const uint64_t before = file.BytesWritten();
        c.apply();
        file.Save(history);
        EXPECT_LE(file.BytesWritten() - before, c.mostBytes);
        // What the list holds after the save, in its saved order, is what the file holds.
        ExpectSameAsFile(history);
    }
    // The bounds of all cases add up to 964 bytes, so growth beyond 2000 would mean that the file
    // was written with more than the changes.
    EXPECT_LT(SizeOf(Path()), freshSize + 2000);
    // The 20 first pictures, that of s-new and the one fetched later make 22. The picture of the
    // erased story is still counted, so dropping a story does not delete its picture file.
    EXPECT_EQ(PictureFiles().size(), 22u) << "each picture written once";
}

// The save's steps alone: the plan names the change and neither writes nor remembers it, the encoding is a pure
// function of the plan, and only a commit makes the change the file's.
TEST_F(StoryHistoryFileTest, ThePlanNamesTheChangeAndOnlyACommitTakesIt) {
    // Story changes and account changes are counted apart: a changed mark alters no story but
    // updates one account. orderImplied says that the saved order needs no separate entry; it
    // turns false when two stories share a time and their order in the list has changed.
    struct Case {
        const char* change;
        std::function<void(StoryItemDDList&)> apply;
        size_t changes;
        size_t accountsAdded;
        size_t accountsUpdated;
        bool orderImplied;
    };
    const Case cases[] = {
        {"nothing", [](StoryItemDDList&) {}, 0, 0, 0, true},
        {"a known viewer appended", [](StoryItemDDList& h) { h[0]->StoryViewers.push_back(h[1]->StoryViewers[0]); },
         1, 0, 0, true},
        {"a new viewer appended", [](StoryItemDDList& h) { h[1]->StoryViewers.push_back(Account(50)); }, 1, 1, 0,
         true},
        {"a mark changed", [](StoryItemDDList& h) { h[0]->StoryViewers[0]->IsNewProfileViewer = true; }, 0, 0, 1,
         true},
        {"a new story, oldest of all", [](StoryItemDDList& h) { h.push_back(Story("c", 1, {Account(60)})); }, 1, 1,
         0, true},
        {"an equal time ordered differently",
         [](StoryItemDDList& h) {
             h[1]->TakenAtTimestamp = h[0]->TakenAtTimestamp;
             std::swap(h[0], h[1]);
         },
         1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Removing the file lets each case start from the same two stories, with nothing left of
        // the case before.
        std::filesystem::remove(Path());
        StoryItemDDList history = {Story("a", 20, {Account(1), Account(2)}), Story("b", 10, {Account(3)})};
        StoryHistoryFile file(Path(), pictures, log);
        file.Save(history);
        const std::vector<uint8_t> saved = *host::ReadFile(Path());

        c.apply(history);
        const auto plan = file.Plan(history);
        EXPECT_EQ(plan.changes.size(), c.changes);
        EXPECT_EQ(plan.accounts.Added().size(), c.accountsAdded);
        EXPECT_EQ(plan.accounts.Updated().size(), c.accountsUpdated);
        EXPECT_EQ(plan.orderImplied, c.orderImplied);
        EXPECT_EQ(plan.Empty(), c.changes == 0 && c.accountsUpdated == 0 && c.orderImplied);
        EXPECT_EQ(*host::ReadFile(Path()), saved) << "planning writes nothing";

        const StoryHistoryFile::Segment segment = StoryHistoryFile::Encode(plan);
        EXPECT_EQ(StoryHistoryFile::Encode(plan).payload, segment.payload);
        EXPECT_EQ(segment.payload.empty(), plan.Empty());
        // Had the first Plan remembered the change, this second one would be empty and its
        // encoding would differ.
        auto again = file.Plan(history);
        EXPECT_EQ(StoryHistoryFile::Encode(again).payload, segment.payload) << "an uncommitted plan is not remembered";

        // Commit consumes the plan, so again must not be used afterwards. From then on Plan
        // compares with the committed state, and the same history gives nothing to write.
        file.Commit(std::move(again));
        EXPECT_TRUE(file.Plan(history).Empty()) << "a committed change is the file's";
    }
}

TEST_F(StoryHistoryFileTest, NothingChangedWritesNothingAtAll) {
    StoryItemDDList history = {Story("a", 10, {Account(1)}, Picture(3000, 1))};
    StoryHistoryFile(Path(), pictures, log).Save(history);
    const auto stamp = std::filesystem::last_write_time(Path());
    const uint64_t pictureBytes = pictures.BytesWritten();

    StoryHistoryFile reopened(Path(), pictures, log);
    AccountPool accounts;
    // Loading tells this object what the file holds; the save after it then finds no difference,
    // and the file keeps even its modification time.
    StoryItemDDList loaded = reopened.Load(accounts);
    reopened.Save(loaded);

    EXPECT_EQ(reopened.BytesWritten(), 0u);
    EXPECT_EQ(pictures.BytesWritten(), pictureBytes);
    EXPECT_EQ(std::filesystem::last_write_time(Path()), stamp);
}

TEST_F(StoryHistoryFileTest, TogglingMarksKeepsTheFileWithinTwiceAFreshCopy) {
    FollowerList accounts;
    for (int64_t id = 1; id <= 300; ++id) accounts.push_back(Account(id));
    StoryItemDDList history = {Story("a", 1, accounts, {})};
    StoryHistoryFile file(Path(), pictures, log);
    file.Save(history);
    const uint64_t fresh = SizeOf(Path());
    for (int round = 0; round < 200; ++round) {
        // Each round gives all accounts the opposite mark of the round before, so 200 rounds make
        // some 60,000 account updates while the history itself stays the same size.
        for (auto& account : accounts) account->IsNewNotFollowerViewer = round % 2 == 0;
        file.Save(history);
        // Checked after each save, not just at the end, so the file may not exceed the bound in
        // between either. The constants leave room on top of two fresh copies, which matters while
        // the file is small.
        ASSERT_LE(SizeOf(Path()), 2 * fresh + 64 * 1024 + 20'000);
    }
    ExpectSameAsFile(history);
}

TEST_F(StoryHistoryFileTest, DamageKeepsTheIntactPartAsideAndTheNextSaveStartsAfresh) {
    struct Case {
        const char* damage;
        std::function<void(std::vector<uint8_t>&, size_t firstSegmentEnd)> apply;
        size_t storiesKept;
    };
    // Damage costs the save it hits and whatever follows: with the second save broken the first
    // story survives, but a flipped byte in the first save loses both. An empty file counts as
    // damaged too, unlike a missing one.
    const Case cases[] = {
        {"the last save torn", [](std::vector<uint8_t>& b, size_t) { b.resize(b.size() - 5); }, 1},
        {"a byte of the last save flipped", [](std::vector<uint8_t>& b, size_t) { b[b.size() - 20] ^= 0x40; }, 1},
        {"a byte of the first save flipped", [](std::vector<uint8_t>& b, size_t) { b[20] ^= 0x01; }, 0},
        {"garbage", [](std::vector<uint8_t>& b, size_t) { b.assign(100, 0x5A); }, 0},
        {"another version", [](std::vector<uint8_t>& b, size_t) { b[4] = 9; }, 0},
        {"empty", [](std::vector<uint8_t>& b, size_t) { b.clear(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        // Clearing the folder also removes the file set aside by the previous case; otherwise the
        // count of exactly one below would fail.
        std::filesystem::remove_all(folder.Path());
        std::filesystem::create_directories(folder.Path());
        capture->Clear();
        StoryItemDDList history = {Story("first", 10, {Account(1), Account(2)}, Picture(2000, 1))};
        {
            StoryHistoryFile file(Path(), pictures, log);
            file.Save(history);
            const size_t firstSegmentEnd = SizeOf(Path());
            history.push_back(Story("second", 20, {Account(3)}, Picture(2000, 2)));
            file.Save(history);
            std::vector<uint8_t> bytes = *host::ReadFile(Path());
            c.apply(bytes, firstSegmentEnd);
            host::WriteFileAtomic(Path(), bytes);
        }

        StoryHistoryFile reopened(Path(), pictures, log);
        AccountPool accounts;
        StoryItemDDList loaded = reopened.Load(accounts);
        EXPECT_EQ(loaded.size(), c.storiesKept);
        EXPECT_TRUE(capture->Contains("Load file: " + Path() + " unreadable"));
        EXPECT_FALSE(std::filesystem::exists(Path())) << "the damaged file is kept aside, not overwritten";
        // The default-made iterator in the braces is the end of the directory.
        EXPECT_EQ(std::count_if(std::filesystem::directory_iterator(folder.Path()), {},
                                [](const auto& e) { return e.path().filename().string().find(".unreadable-") != std::string::npos; }),
                  1);

        // The loaded list holds just what was intact, and the damaged file is out of the way, so
        // this save has to write the kept stories again together with the third.
        loaded.push_back(Story("third", 30, {Account(4)}, Picture(10, 3)));
        reopened.Save(loaded);
        ExpectSameAsFile(loaded);
    }
}

TEST_F(StoryHistoryFileTest, ADamagedPictureIsAPlaceholderAndCanBeFetchedAgain) {
    StoryItemDDList history = {Story("a", 10, {Account(1)}, Picture(4000, 1)),
                               Story("b", 20, {Account(2)}, Picture(4000, 2))};
    StoryHistoryFile file(Path(), pictures, log);
    file.Save(history);
    const std::string damaged = pictures.FilePath(history[1]->pictureKey);
    std::vector<uint8_t> bytes = *host::ReadFile(damaged);
    // Flipping a byte in the middle leaves the size unchanged, so just the checksum can reveal the
    // damage.
    bytes[bytes.size() / 2] ^= 0xFF;
    host::WriteFileAtomic(damaged, bytes);

    StoryItemDDList loaded = Reload();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_FALSE(pictures.IsMissing(*loaded[1]));
    // Missing at once, before anything tried to show it: the run that asks fetches it again.
    EXPECT_TRUE(pictures.IsMissing(*loaded[0])) << "b, the newest, comes first";
    EXPECT_TRUE(capture->Contains("Story picture: " + damaged + " unreadable (checksum mismatch); moved to"));
    EXPECT_EQ(pictures.Read(*loaded[0]), std::nullopt);
    EXPECT_EQ(pictures.Read(*loaded[1]), Picture(4000, 1)) << "the other picture is untouched";

    StoryHistoryFile reopened(Path(), pictures, log);
    AccountPool accounts;
    StoryItemDDList again = reopened.Load(accounts);
    // Giving the story its bytes again is all a caller does after fetching a picture; the next
    // save stores them, although the same picture had been stored before.
    again[0]->imageData = Picture(4000, 2);
    reopened.Save(again);
    EXPECT_EQ(pictures.Read(*Reload()[0]), Picture(4000, 2));
}

TEST_F(StoryHistoryFileTest, BothHistoriesShareOnePictureFileAndTheirRecords) {
    FollowerPtr viewer = Account(5);
    auto mine = Story("x", 10, {viewer}, Picture(3000, 4));
    auto recent = Story("x", 10, {viewer}, Picture(3000, 4));
    // The list passed in is temporary, but it points to the same story, so the key set by the save
    // can be read from mine later.
    StoryHistoryFile(Path(), pictures, log).Save({mine});
    const uint64_t written = pictures.BytesWritten();
    StoryHistoryFile(folder.File("42stories"), pictures, log).Save({recent});
    EXPECT_EQ(pictures.BytesWritten(), written) << "the second history finds the picture stored";
    EXPECT_EQ(mine->pictureKey, recent->pictureKey);

    // One pool for both loads is what makes the viewer a single record across the histories;
    // Reload, with its own pool, would give two.
    AccountPool accounts;
    StoryItemDDList a = StoryHistoryFile(Path(), pictures, log).Load(accounts);
    StoryItemDDList b = StoryHistoryFile(folder.File("42stories"), pictures, log).Load(accounts);
    EXPECT_EQ(a[0]->StoryViewers[0], b[0]->StoryViewers[0]) << "records shared across the histories";
    EXPECT_NE(&a[0]->StoryViewers, &b[0]->StoryViewers) << "but never one viewer list";
}

TEST_F(StoryHistoryFileTest, AListFileOfThePlainFormatLoadsAndTurnsIntoAJournal) {
    StoryItemDDList old = {Story("p", 10, {Account(1), Account(2)}, Picture(2500, 8))};
    // The plain list format carries the pictures inside the list file, so this load puts the bytes
    // in memory, where a journal leaves them on disk.
    host::WriteFileAtomic(Path(), EncodeList<StoryItemDD>(old));

    StoryHistoryFile file(Path(), pictures, log);
    AccountPool accounts;
    StoryItemDDList loaded = file.Load(accounts);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->imageData, Picture(2500, 8));
    file.Save(loaded);
    // The save has moved the picture to its own file. The reload that follows finds no bytes in
    // the loaded story, which shows that the list file has become a journal.
    EXPECT_TRUE(loaded[0]->imageData.empty());
    ExpectSameAsFile(loaded);
}

TEST_F(StoryHistoryFileTest, AMissingFileIsAnEmptyHistory) {
    // A first run has no file, so Load returns an empty list and logs that as not found instead of
    // reporting damage.
    EXPECT_TRUE(Reload().empty());
    EXPECT_TRUE(capture->Contains("Load file: " + Path() + " not found."));
}

}  // namespace
}  // namespace orbilan
