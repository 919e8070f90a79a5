#include "session/DiskData.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include "SessionTestSupport.h"
#include "host/platform/Files.h"
#include "session/StoryPictures.h"

namespace orbilan {
namespace {

using namespace std::chrono_literals;
using testing_support::Account;
using TempFolder = host::testing::TempDir;

// Yields an empty vector if the file can't be opened. Binary mode keeps line-end bytes untouched
// on platforms that translate them.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Truncates first, so bytes of a longer earlier file don't remain; the stream closes on return,
// before a load looks at the file.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void ExpectSameAccount(const Follower& a, const Follower& b) {
    EXPECT_EQ(a.Id, b.Id);
    EXPECT_EQ(a.Username, b.Username);
    EXPECT_EQ(a.FullName, b.FullName);
    EXPECT_EQ(a.ProfilePicUrl, b.ProfilePicUrl);
    EXPECT_EQ(a.IsPrivate, b.IsPrivate);
    EXPECT_EQ(a.IsVerified, b.IsVerified);
    EXPECT_EQ(a.RequestedByViewer, b.RequestedByViewer);
    EXPECT_EQ(a.FollowedByViewer, b.FollowedByViewer);
    EXPECT_EQ(a.IsNewNotFollowerViewer, b.IsNewNotFollowerViewer);
    EXPECT_EQ(a.IsNewNotFollowingViewer, b.IsNewNotFollowingViewer);
    EXPECT_EQ(a.IsNewProfileViewer, b.IsNewProfileViewer);
    EXPECT_EQ(a.IsNewSecretAdmirer, b.IsNewSecretAdmirer);
    EXPECT_EQ(a.IsRecentStoryViewer, b.IsRecentStoryViewer);
}

void ExpectSameAccounts(const FollowerList& a, const FollowerList& b) {
    // ASSERT leaves just this helper, not the calling test, which is enough to keep the loop from
    // indexing past the shorter list.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) ExpectSameAccount(*a[i], *b[i]);
}

// Accounts that between them use every field: each mark alone, absent against empty text, long and non-ASCII
// text, extreme ids.
FollowerList VariedAccounts() {
    FollowerList list;
    bool Follower::*marks[] = {&Follower::IsPrivate,          &Follower::IsVerified,
                               &Follower::RequestedByViewer,  &Follower::FollowedByViewer,
                               &Follower::IsNewNotFollowerViewer, &Follower::IsNewNotFollowingViewer,
                               &Follower::IsNewProfileViewer, &Follower::IsNewSecretAdmirer,
                               &Follower::IsRecentStoryViewer};
    int64_t id = 1;
    for (auto mark : marks) {
        auto account = Account(id++, false);
        (*account).*mark = true;
        list.push_back(account);
    }
    auto absent = std::make_shared<Follower>();
    absent->Id = INT64_MIN;
    list.push_back(absent);
    auto empty = std::make_shared<Follower>();
    empty->Id = INT64_MAX;
    empty->Username = "";
    empty->FullName = "";
    empty->ProfilePicUrl = "";
    list.push_back(empty);
    auto rich = Account(-7);
    rich->FullName = "Zoë Ærøskøbing \xF0\x9F\x93\xB7";
    rich->ProfilePicUrl = "https://cdn.example/p/" + std::string(300, 'x') + "?a=1&b=2";
    list.push_back(rich);
    return list;
}

class DiskDataTest : public ::testing::Test {
protected:
    DiskDataTest() { log.AddSink(capture); }

    DiskData Store(int64_t userId = 42) { return DiskData(folder.Path().string(), userId, log); }

    TempFolder folder;
    host::Log log;
    std::shared_ptr<host::CaptureSink> capture = std::make_shared<host::CaptureSink>();
};

TEST_F(DiskDataTest, FilesAreNamedByAccountIdAndListName) {
    EXPECT_EQ(Store(42).FilePath(FileName::new_followers), folder.Path().string() + "/42new_followers");
    EXPECT_EQ(Store(-3).FilePath(FileName::viewers_not_following), folder.Path().string() + "/-3viewers_not_following");
    // A trailing slash on the folder isn't doubled.
    EXPECT_EQ(DiskData(folder.Path().string() + "/", 42, log).FilePath(FileName::block_users), folder.Path().string() + "/42block_users");
}

TEST_F(DiskDataTest, EveryListKindReadsBackExactly) {
    const FollowerList accounts = VariedAccounts();
    FollowerDDList entries;
    auto moment = std::chrono::system_clock::time_point{} + 1'700'000'000s + 123456789ns;
    for (const auto& account : accounts) {
        entries.push_back(FollowerDD{account, moment});
        moment -= 1h;
    }
    StoryItemDDList stories;
    std::vector<std::vector<uint8_t>> pictures;
    for (int i = 0; i < 3; ++i) {
        auto story = std::make_shared<StoryItemDD>();
        story->Id = "3" + std::to_string(i) + "0012345678_42";
        story->width = 1080 + i;
        story->height = 1920 - i;
        story->TakenAtTimestamp = 1'700'000'000 - i;
        story->StoryViewers = i == 0 ? FollowerList{} : accounts;
        for (int b = 0; b < 4096 * i; ++b) story->imageData.push_back(static_cast<uint8_t>(b * 131 + i));
        pictures.push_back(story->imageData);
        stories.push_back(story);
    }

    struct Case {
        const char* kind;
        std::function<void(DiskData&)> roundTrip;
    };
    const Case cases[] = {
        {"accounts", [&](DiskData& store) {
             store.SaveList(accounts, FileName::profile_viewers);
             ExpectSameAccounts(store.LoadList<Follower>(FileName::profile_viewers), accounts);
         }},
        {"history entries", [&](DiskData& store) {
             store.SaveList(entries, FileName::followers);
             FollowerDDList loaded = store.LoadList<FollowerDD>(FileName::followers);
             ASSERT_EQ(loaded.size(), entries.size());
             for (size_t i = 0; i < loaded.size(); ++i) {
                 EXPECT_EQ(loaded[i].timestamp, entries[i].timestamp);
                 ExpectSameAccount(*loaded[i].follower, *entries[i].follower);
             }
         }},
        {"stories with pictures", [&](DiskData& store) {
             store.SaveList(stories, FileName::my_stories);
             StoryItemDDList loaded = store.LoadList<StoryItemDD>(FileName::my_stories);
             ASSERT_EQ(loaded.size(), stories.size());
             for (size_t i = 0; i < loaded.size(); ++i) {
                 EXPECT_EQ(loaded[i]->Id, stories[i]->Id);
                 EXPECT_EQ(loaded[i]->width, stories[i]->width);
                 EXPECT_EQ(loaded[i]->height, stories[i]->height);
                 EXPECT_EQ(loaded[i]->TakenAtTimestamp, stories[i]->TakenAtTimestamp);
                 EXPECT_EQ(StoryPictures(store.PicturesFolder(), log).Read(*loaded[i]),
                           i == 0 ? std::nullopt : std::optional(pictures[i]));
                 ExpectSameAccounts(loaded[i]->StoryViewers, stories[i]->StoryViewers);
             }
         }},
        {"empty list", [&](DiskData& store) {
             store.SaveList(FollowerDDList{}, FileName::lost_followers);
             EXPECT_TRUE(store.LoadList<FollowerDD>(FileName::lost_followers).empty());
             EXPECT_EQ(capture->Count("Load file: (0) " + store.FilePath(FileName::lost_followers)), 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        DiskData store = Store();
        c.roundTrip(store);
    }
    EXPECT_EQ(capture->Count("Load file: (12) " + Store().FilePath(FileName::profile_viewers)), 1u);
    // Nothing but the lists themselves: no temporary file survives a save.
    EXPECT_EQ(folder.Names(),
              (std::vector<std::string>{"42followers", "42lost_followers", "42my_stories", "42profile_viewers",
                                        "42story_pictures"}));
}

// Files written before the second flag byte existed still load, with the newer marks clear.
TEST_F(DiskDataTest, FirstVersionFilesLoadWithTheLaterMarksClear) {
    std::vector<uint8_t> bytes = {'O', 'R', 'B', 'L', 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    const int64_t id = 4242;
    const uint8_t* idBytes = reinterpret_cast<const uint8_t*>(&id);
    bytes.insert(bytes.end(), idBytes, idBytes + 8);
    bytes.push_back(0b1000'0010);                      // verified, new secret admirer
    bytes.insert(bytes.end(), {4, 'a', 'n', 'a', 0, 0});  // user name "ana", no full name, no picture
    const uint64_t sum = ListChecksum(bytes);
    const uint8_t* sumBytes = reinterpret_cast<const uint8_t*>(&sum);
    bytes.insert(bytes.end(), sumBytes, sumBytes + 8);

    DiskData store = Store();
    WriteBytes(store.FilePath(FileName::profile_viewers), bytes);
    FollowerList loaded = store.LoadList<Follower>(FileName::profile_viewers);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->Id, id);
    EXPECT_EQ(loaded[0]->Username, "ana");
    EXPECT_FALSE(loaded[0]->FullName.has_value());
    EXPECT_TRUE(loaded[0]->IsVerified);
    EXPECT_TRUE(loaded[0]->IsNewSecretAdmirer);
    EXPECT_FALSE(loaded[0]->IsRecentStoryViewer);
}

TEST_F(DiskDataTest, MissingFileWarnsAndYieldsEmptyList) {
    DiskData store = Store();
    EXPECT_TRUE(store.LoadList<FollowerDD>(FileName::block_users).empty());
    EXPECT_TRUE(store.LoadList<StoryItemDD>(FileName::stories).empty());
    auto entries = capture->Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, host::LogLevel::Warning);
    EXPECT_EQ(entries[0].line, "Load file: " + folder.Path().string() + "/42block_users not found.");
    EXPECT_EQ(entries[1].line, "Load file: " + folder.Path().string() + "/42stories not found.");
}

TEST_F(DiskDataTest, AccountsNeverSeeEachOthersFiles) {
    Store(1).SaveList(testing_support::Entries({10, 11}), FileName::followers);
    Store(2).SaveList(testing_support::Entries({20}), FileName::followers);
    EXPECT_EQ(testing_support::Ids(Store(1).LoadList<FollowerDD>(FileName::followers)), (std::vector<int64_t>{10, 11}));
    EXPECT_EQ(testing_support::Ids(Store(2).LoadList<FollowerDD>(FileName::followers)), (std::vector<int64_t>{20}));
    EXPECT_TRUE(Store(3).LoadList<FollowerDD>(FileName::followers).empty());
}

TEST_F(DiskDataTest, SaveReplacesTheWholeList) {
    DiskData store = Store();
    store.SaveList(testing_support::Entries({1, 2, 3}), FileName::new_followers);
    store.SaveList(testing_support::Entries({4}), FileName::new_followers);
    EXPECT_EQ(testing_support::Ids(store.LoadList<FollowerDD>(FileName::new_followers)), (std::vector<int64_t>{4}));
}

// A list saved from parts must be the very file its joined list makes, whatever the runs look like.
TEST_F(DiskDataTest, AListSavedFromPartsIsTheFileOfTheJoinedList) {
    FollowerDDList entries;
    for (const auto& account : VariedAccounts()) entries.push_back(FollowerDD{account, {}});
    for (size_t i = 0; i < entries.size(); ++i) entries[i].timestamp += std::chrono::hours(i);
    const std::span<const FollowerDD> all(entries);
    const FollowerDDList none;
    struct Case {
        const char* name;
        std::vector<ListPart<FollowerDD>> parts;
    };
    const Case cases[] = {
        {"no part", {}},
        {"one empty part", {ListPart<FollowerDD>(none)}},
        {"the whole list", {all}},
        {"a few in front", {all.first(2), all.subspan(2)}},
        {"runs around dropped entries", {all.first(3), all.subspan(4, 5), all.subspan(10)}},
        {"empty runs between", {ListPart<FollowerDD>(none), all.first(1), ListPart<FollowerDD>(none), all.last(1)}},
    };
    DiskData store = Store();
    for (const Case& c : cases) {
        FollowerDDList joined;
        for (const auto& part : c.parts) joined.insert(joined.end(), part.begin(), part.end());
        for (FileName name : {FileName::lost_followers, FileName::hidden_viewers}) {
            SCOPED_TRACE(std::string(c.name) + " in " + std::string(FileNameText(name)));
            store.SaveList(c.parts, name);
            const std::vector<uint8_t> fromParts = ReadBytes(store.FilePath(name));
            std::filesystem::remove(store.FilePath(name));
            store.SaveList(joined, name);
            EXPECT_EQ(fromParts, ReadBytes(store.FilePath(name)));
            std::filesystem::remove(store.FilePath(name));
        }
    }
}

TEST_F(DiskDataTest, FailedSaveThrowsAndLeavesNoFile) {
    // This folder doesn't exist, and the empty listing below shows that a save doesn't create it.
    DiskData store(folder.Path().string() + "/missing", 42, log);
    EXPECT_THROW(store.SaveList(testing_support::Entries({1}), FileName::followers), std::system_error);
    EXPECT_TRUE(folder.Names().empty());
}

// A damaged file must never be taken for a list, nor be overwritten by the next save: the load warns, yields
// an empty list and moves the file aside with its bytes intact.
TEST_F(DiskDataTest, DamagedFilesWarnYieldEmptyAndAreMovedAside) {
    DiskData store = Store();
    const std::string path = store.FilePath(FileName::followers);
    store.SaveList(testing_support::Entries({1, 2, 3}), FileName::followers);
    const std::vector<uint8_t> good = ReadBytes(path);
    // A valid file of another record type, later placed under the followers name. The original is
    // removed, as each round below expects a single file in the folder.
    store.SaveList(testing_support::Accounts({1, 2, 3}), FileName::profile_viewers);
    const std::vector<uint8_t> otherType = ReadBytes(store.FilePath(FileName::profile_viewers));
    std::filesystem::remove(store.FilePath(FileName::profile_viewers));

    std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
    for (size_t cut : {size_t{0}, size_t{3}, size_t{15}, good.size() / 2, good.size() - 8, good.size() - 1}) {
        damaged.emplace_back("truncated to " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + cut));
    }
    // Changing one bit at each position in turn demands that no byte of the file can change
    // unnoticed, whether it belongs to a record or to the data around it.
    for (size_t at = 0; at < good.size(); ++at) {
        auto flipped = good;
        flipped[at] ^= 0x20;
        damaged.emplace_back("byte " + std::to_string(at) + " flipped", flipped);
    }
    auto longer = good;
    // Valid content followed by an extra byte must be refused as well: the load may not simply
    // stop at the last record.
    longer.push_back(0);
    damaged.emplace_back("one byte appended", longer);
    damaged.emplace_back("other record type", otherType);
    damaged.emplace_back("garbage", std::vector<uint8_t>{'<', 'h', 't', 'm', 'l', '>', 0, 1, 2, 3, 4, 5, 6, 7, 8,
                                                          9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23});

    for (const auto& [what, bytes] : damaged) {
        SCOPED_TRACE(what);
        WriteBytes(path, bytes);
        // Drops the lines of earlier rounds, so the one line found below comes from this load.
        capture->Clear();

        EXPECT_TRUE(store.LoadList<FollowerDD>(FileName::followers).empty());

        auto lines = capture->Entries();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, host::LogLevel::Warning);
        // rfind with position 0 tests for a prefix; the text after the opening parenthesis is left
        // open.
        EXPECT_EQ(lines[0].line.rfind("Load file: " + path + " unreadable (", 0), 0u) << lines[0].line;
        EXPECT_FALSE(std::filesystem::exists(path));
        auto names = folder.Names();
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].rfind("42followers.unreadable-", 0), 0u) << names[0];
        EXPECT_NE(lines[0].line.find(names[0]), std::string::npos) << "the warning names where the file went";
        EXPECT_EQ(ReadBytes(folder.Path().string() + "/" + names[0]), bytes);
        std::filesystem::remove(folder.Path().string() + "/" + names[0]);
    }
}

TEST_F(DiskDataTest, NextSaveAfterDamageKeepsTheMovedAsideFile) {
    DiskData store = Store();
    const std::string path = store.FilePath(FileName::block_users);
    WriteBytes(path, {1, 2, 3});
    // The load has to come first: it moves the bad file aside and frees the name for the save.
    EXPECT_TRUE(store.LoadList<FollowerDD>(FileName::block_users).empty());
    store.SaveList(testing_support::Entries({9}), FileName::block_users);

    auto names = folder.Names();
    ASSERT_EQ(names.size(), 2u);
    // The saved list is expected first, so index 1 is the file that was moved aside.
    EXPECT_EQ(names[0], "42block_users");
    EXPECT_EQ(ReadBytes(folder.Path().string() + "/" + names[1]), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(testing_support::Ids(store.LoadList<FollowerDD>(FileName::block_users)), (std::vector<int64_t>{9}));
}

TEST_F(DiskDataTest, ListsGoOnlyIntoTheirOwnFiles) {
    DiskData store = Store();
    // The list name fixes the record type: profile_viewers takes Follower, followers takes
    // FollowerDD. A mismatch is a mistake in the calling code and throws std::logic_error, unlike
    // a damaged file, which gives a warning.
    EXPECT_THROW(store.SaveList(testing_support::Accounts({1}), FileName::followers), std::logic_error);
    // There is no file yet, so the type is checked before the file is looked for; otherwise this
    // would end as a missing-file warning.
    EXPECT_THROW(store.LoadList<StoryItemDD>(FileName::followers), std::logic_error);
    EXPECT_THROW(store.SaveList(testing_support::Entries({1}), FileName::ordered_story_viewers), std::logic_error);
    EXPECT_TRUE(folder.Names().empty());
}

}  // namespace
}  // namespace orbilan
