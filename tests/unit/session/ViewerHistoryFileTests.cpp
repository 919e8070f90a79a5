/*
 * Checks that a viewer history written through repeated saves can be read back entry for entry,
 * that each save stays within a byte budget suited to its change, and that a truncated file still
 * yields what was saved earlier. The fixture supplies a temporary folder, a log and a sink that
 * captures its messages. Comparisons read the path again through a new ViewerHistoryFile and a new
 * AccountPool, so state held by the saving object cannot hide a wrong file.
 */
#include "session/ViewerHistoryFile.h"

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "SessionTestSupport.h"
#include "host/platform/Files.h"
#include "session/records/ListFormat.h"

namespace orbilan {
namespace {

using namespace std::chrono_literals;
using testing_support::Account;
using testing_support::Ids;

// The extra 5ns makes the exact timestamp comparisons fail if a save or load rounds to coarser
// units.
const auto T0 = std::chrono::system_clock::time_point{} + 1'700'000'000s + 5ns;

class ViewerHistoryFileTest : public ::testing::Test {
protected:
    ViewerHistoryFileTest() { log.AddSink(capture); }
    std::string Path() const { return folder.File("42hidden_viewers"); }
    FollowerDDList Reload() {
        AccountPool accounts;
        return ViewerHistoryFile(Path(), log).Load(accounts);
    }
    // Records are compared by value, since a reload builds its own. The size check must be an
    // ASSERT: it leaves this helper before the loop could index past the shorter list.
    void ExpectSameAsFile(const FollowerDDList& memory) {
        const FollowerDDList loaded = Reload();
        ASSERT_EQ(loaded.size(), memory.size());
        for (size_t i = 0; i < loaded.size(); ++i) {
            EXPECT_EQ(*loaded[i].follower, *memory[i].follower) << i;
            EXPECT_EQ(loaded[i].timestamp, memory[i].timestamp) << i;
        }
    }

    host::testing::TempDir folder;
    host::Log log;
    std::shared_ptr<host::CaptureSink> capture = std::make_shared<host::CaptureSink>();
};

// Each change is one save of the merge or of a viewer screen; the file must follow, writing about the change.
TEST_F(ViewerHistoryFileTest, EverySaveWritesWhatChangedAndTheFileFollows) {
    FollowerDDList history;
    // Entry i holds account i + 1, so history[10] below is account 11.
    for (int64_t id = 1; id <= 500; ++id) history.push_back(FollowerDD{Account(id), T0 - std::chrono::hours(id)});
    ViewerHistoryFile file(Path(), log);
    file.Save(history);
    struct Case {
        const char* change;
        std::function<void()> apply;
        uint64_t mostBytes;
    };
    const Case cases[] = {
        {"nothing", [] {}, 0},
        {"an account re-entered at the end",
         [&] {
             // The pointer is copied before the erase, so the same record can be pushed again with
             // a new moment and mark.
             FollowerPtr again = history[10].follower;
             history.erase(history.begin() + 10);
             again->IsNewNotFollowerViewer = true;
             history.push_back(FollowerDD{again, T0});
         },
         80},
        {"a new account", [&] { history.push_back(FollowerDD{Account(900), T0}); }, 70},
        {"marked first, stable", [&] {
             // Account 11 moves from index 499 to 0 and shifts the 499 entries before it, yet the
             // limit of 1100 bytes allows only about two bytes for each of the 501 entries.
             std::stable_partition(history.begin(), history.end(),
                                   [](const FollowerDD& e) { return e.follower->IsNewNotFollowerViewer; });
         }, 1100},
        {"marks cleared as shown", [&] { history[0].follower->IsNewNotFollowerViewer = false; }, 60},
    };
    // The cases share one history and one file, so their order matters: the last one clears the
    // mark of the account that the partition brought to index 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const uint64_t before = file.BytesWritten();
        c.apply();
        file.Save(history);
        EXPECT_LE(file.BytesWritten() - before, c.mostBytes);
        ExpectSameAsFile(history);
    }
}

TEST_F(ViewerHistoryFileTest, DamageKeepsTheIntactPartAsideAndAPlainListStillLoads) {
    FollowerDDList history = {FollowerDD{Account(1), T0}};
    {
        ViewerHistoryFile file(Path(), log);
        file.Save(history);
        history.push_back(FollowerDD{Account(2), T0});
        file.Save(history);
    }
    std::vector<uint8_t> bytes = *host::ReadFile(Path());
    // Cutting three bytes damages the end of the file, which the second save wrote; account 1 from
    // the first save must survive.
    bytes.resize(bytes.size() - 3);
    host::WriteFileAtomic(Path(), bytes);
    EXPECT_EQ(Ids(Reload()), std::vector<int64_t>{1});
    EXPECT_TRUE(capture->Contains("Load file: " + Path() + " unreadable (truncated)"));
    EXPECT_FALSE(std::filesystem::exists(Path()));

    // The same path now holds a bare encoded list, which must load in full and accept a later
    // save.
    host::WriteFileAtomic(Path(), EncodeList<FollowerDD>(history));
    ViewerHistoryFile file(Path(), log);
    AccountPool accounts;
    FollowerDDList plain = file.Load(accounts);
    EXPECT_EQ(Ids(plain), (std::vector<int64_t>{1, 2}));
    file.Save(plain);
    ExpectSameAsFile(plain);
}

}  // namespace
}  // namespace orbilan
