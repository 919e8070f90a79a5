/*
 * Checks what an account list screen shows and what it leaves behind when it closes. Each test
 * fills the session's lists, takes a snapshot for one kind of screen, reveals rows in batches and
 * then runs the closing work on that same snapshot. The closing work writes to the account's
 * files, updates the session's lists and returns the dashboard count, or nothing when there is no
 * count to change. Results are read both from the session and from disk, because a close has to
 * leave the two in agreement.
 */
#include "ui/lists/AccountListFamily.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "../session/SessionTestSupport.h"
#include "host/platform/Clock.h"
#include "host/platform/Log.h"
#include "session/DiskData.h"
#include "session/InstagramController.h"

namespace orbilan {
namespace {

using namespace std::chrono_literals;
using testing_support::Account;
using testing_support::Accounts;
using testing_support::Entries;
using testing_support::Ids;
using Ids_ = std::vector<int64_t>;
using Tab = DashboardCount::Tab;

// Takes the half-open range [from, to), and `to` must not exceed the number of accounts. It works
// on rows not revealed yet, so the order can be checked before revealing clears any marks.
std::vector<int64_t> EntryIds(const AccountBatches& batches, size_t from, size_t to) {
    std::vector<int64_t> ids;
    for (size_t i = from; i < to; ++i) ids.push_back(batches.Accounts()[i]->Id);
    return ids;
}

// Counts the rows flagged as new in [from, to). Callers reveal the rows first, as the flag is read
// from the row's entry.
size_t Marked(const AccountBatches& batches, size_t from, size_t to) {
    size_t marked = 0;
    for (size_t i = from; i < to; ++i) marked += batches.Entry(i).isNew ? 1 : 0;
    return marked;
}

// Consecutive ids: Range(1000, 3) gives 1000, 1001 and 1002, and a count of 0 gives an empty list.
FollowerList Range(int64_t first, int64_t count) {
    FollowerList list;
    for (int64_t id = first; id < first + count; ++id) list.push_back(Account(id));
    return list;
}

// The stored counterpart of Range, with the same date on every record.
FollowerDDList StoredRange(int64_t first, int64_t count, std::chrono::system_clock::time_point at) {
    FollowerDDList list;
    for (int64_t id = first; id < first + count; ++id) list.push_back(FollowerDD{Account(id), at});
    return list;
}

class AccountListTest : public ::testing::Test {
protected:
    // The session is built from folder, log and clock, so those members must stay declared above
    // it. The client factory returns a null pointer: these tests work on lists and files, without
    // a network.
    AccountListTest()
        : session(ServiceConfig::Defaults(), log, clock, host::DataDir(folder.Path().string()),
                  [] { return std::shared_ptr<IHttpClient>(); }) {
        User me;
        me.Id = ME;
        session.myUser = me;
        log.AddSink(capture);
    }

    // Each call makes a new DiskData on the session's folder and account id, so what a test loads
    // comes from the files and not from the session's memory. The cast is needed because the
    // method is const while DiskData takes a mutable log.
    DiskData Store() const { return DiskData(folder.Path().string(), ME, const_cast<host::Log&>(log)); }
    bool Exists(FileName name) const { return std::filesystem::exists(Store().FilePath(name)); }

    static constexpr int64_t ME = 77;
    host::testing::TempDir folder;
    host::Log log;
    std::shared_ptr<host::CaptureSink> capture = std::make_shared<host::CaptureSink>();
    host::VirtualClock clock;
    InstagramController session;
    // Initialised from the clock, so it has to stay declared after it.
    const std::chrono::system_clock::time_point earlier = clock.Now() - 24h;
};

// The current list's rows come first and carry the marks; the count of a batch runs on into the stored list.
TEST_F(AccountListTest, BatchesOfTwentyTwoRunFromTheNewListIntoTheStoredOne) {
    struct Case {
        AccountListKind kind;
        int newCount;
        int storedCount;
        std::vector<size_t> batches;
    };
    // 30 new and 10 stored rows make 40: a batch of 22, then 18, with the change of list at row
    // 30, inside the second batch. 5 and 17 fill one batch exactly and must not leave an empty one
    // behind; 0 and 45 end in a batch of one.
    const Case cases[] = {
        {AccountListKind::NewFollowers, 30, 10, {22, 18}},
        {AccountListKind::LostFollowers, 30, 10, {22, 18}},
        {AccountListKind::NewFollowers, 22, 0, {22}},
        {AccountListKind::LostFollowers, 0, 45, {22, 22, 1}},
        {AccountListKind::BlockedYou, 5, 17, {22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ScreenNameOf(c.kind)) + " " + std::to_string(c.newCount) + "+" +
                     std::to_string(c.storedCount));
        // The id ranges do not overlap, so no row is merged away and the first id tells which list
        // came first.
        FollowerList current = Range(1000, c.newCount);
        FollowerDDList stored = StoredRange(5000, c.storedCount, earlier);
        // All three kinds of list get the same content, so a case need not know which session
        // field its kind reads.
        session.newFollowers = session.lostFollowers = session.blockedUsers = current;
        session.oldNewFollowersDD = session.oldLostFollowersDD = session.oldBlockUsersDD = stored;

        AccountListSnapshot snapshot = TakeAccountListSnapshot(c.kind, session);
        ASSERT_TRUE(snapshot.IsFullList());
        AccountBatches& batches = snapshot.batches;
        std::vector<size_t> sizes;
        while (!batches.AllRevealed()) {
            const size_t from = batches.Revealed();
            // RevealUpTo takes a total, not a step, and stops at the end of the list: from 22 it
            // is asked for 44 and reveals 40, which records a batch of 18.
            batches.RevealUpTo(from + AccountBatches::BATCH_SIZE);
            sizes.push_back(batches.Revealed() - from);
            for (size_t i = from; i < batches.Revealed(); ++i) {
                EXPECT_EQ(batches.Entry(i).isNew, i < static_cast<size_t>(c.newCount)) << "entry " << i;
            }
        }
        EXPECT_EQ(sizes, c.batches);
        EXPECT_EQ(EntryIds(batches, 0, 1).front(), c.newCount ? 1000 : 5000);
    }
}

// Two rules side by side: a profile viewer's mark goes once its row is revealed, while a secret
// admirer's mark survives both revealing and closing.
TEST_F(AccountListTest, ProfileViewersAreMarkedOnceAndSecretAdmirersKeepTheirMarks) {
    // Viewers 3 and 6 are new; the non-follower viewers come before the others, and equal flags keep their order.
    session.nonFollowerViewers = Accounts({1, 2, 3});
    session.profileViewers = Accounts({4, 5, 6});
    session.nonFollowerViewers[2]->IsNewProfileViewer = true;
    session.profileViewers[2]->IsNewProfileViewer = true;
    session.secretAdmirers = Accounts({7, 8, 9});
    session.secretAdmirers[2]->IsNewSecretAdmirer = true;

    // The first opening finds 3 and 6 marked and puts them in front: 3, 6, 1, 2, 4, 5. Revealing
    // clears both marks, so the second opening falls back to the plain order 1 to 6, which is also
    // the order left in the file.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        AccountListSnapshot viewers = TakeAccountListSnapshot(AccountListKind::ProfileViewers, session);
        EXPECT_EQ(EntryIds(viewers.batches, 0, 6), opening == 0 ? (Ids_{3, 6, 1, 2, 4, 5}) : (Ids_{1, 2, 3, 4, 5, 6}))
            << "new first, otherwise in the session's order";
        viewers.batches.RevealUpTo(AccountBatches::BATCH_SIZE);
        EXPECT_EQ(Marked(viewers.batches, 0, 6), opening == 0 ? 2u : 0u);
        EXPECT_FALSE(session.nonFollowerViewers[2]->IsNewProfileViewer) << "cleared once its row exists";
        RunClosingWork(viewers, session, log);

        AccountListSnapshot admirers = TakeAccountListSnapshot(AccountListKind::SecretAdmirers, session);
        // 9 is still marked at the second opening, so sorting again changes nothing and both
        // rounds expect 9, 7, 8.
        EXPECT_EQ(Ids(session.secretAdmirers), (Ids_{9, 7, 8})) << "the session's list itself is sorted";
        admirers.batches.RevealUpTo(AccountBatches::BATCH_SIZE);
        EXPECT_TRUE(admirers.batches.Entry(0).isNew);
        EXPECT_EQ(Marked(admirers.batches, 0, 3), 1u);
        RunClosingWork(admirers, session, log);
    }
    EXPECT_EQ(Ids(Store().LoadList<Follower>(FileName::profile_viewers)), (Ids_{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Ids(Store().LoadList<Follower>(FileName::secret_admirers)), (Ids_{9, 7, 8}));
}

TEST_F(AccountListTest, OnlyRevealedProfileViewersLoseTheirMark) {
    session.profileViewers = Range(1, 30);
    for (const auto& viewer : session.profileViewers) viewer->IsNewProfileViewer = true;
    session.newProfileViewers = 30;

    AccountListSnapshot viewers = TakeAccountListSnapshot(AccountListKind::ProfileViewers, session);
    // Reveals 22 of the 30 rows, indexes 0 to 21. Index 22 is the first one whose mark must
    // survive the close.
    viewers.batches.RevealUpTo(AccountBatches::BATCH_SIZE);
    const std::optional<DashboardCount> count = RunClosingWork(viewers, session, log);

    ASSERT_TRUE(count);
    EXPECT_EQ(count->tab, Tab::Analysis);
    EXPECT_EQ(count->index, 4);
    // The count covers the 30 listed accounts, not the 22 revealed ones.
    EXPECT_EQ(count->value, 30);
    EXPECT_EQ(session.newProfileViewers, 0);
    const FollowerList stored = Store().LoadList<Follower>(FileName::profile_viewers);
    ASSERT_EQ(stored.size(), 30u);
    EXPECT_FALSE(stored[21]->IsNewProfileViewer);
    EXPECT_TRUE(stored[22]->IsNewProfileViewer) << "never shown, still news";
    EXPECT_EQ(session.oldProfileViewersDD.size(), 30u);
}

TEST_F(AccountListTest, BlockedAccountsGetOneRowEachAndAreStoredOnce) {
    FollowerPtr stored = Account(2);
    session.oldBlockUsersDD = {FollowerDD{stored, earlier}, FollowerDD{Account(9), earlier}};
    // Account 2 is both current and stored, and id 1 appears twice in the current list. Five
    // distinct sources of rows thus shrink to four: 1, 2, 3 and the stored 9.
    session.blockedUsers = {Account(1), stored, Account(3), Account(1)};
    session.newBlockedUsers = {session.blockedUsers[0], session.blockedUsers[2]};

    AccountListSnapshot snapshot = TakeAccountListSnapshot(AccountListKind::BlockedYou, session);
    snapshot.batches.RevealAll();
    EXPECT_EQ(EntryIds(snapshot.batches, 0, snapshot.batches.Size()), (Ids_{1, 2, 3, 9}));
    std::vector<bool> marks;
    for (const auto& entry : snapshot.batches.Entries()) marks.push_back(entry.isNew);
    // Row 2 comes from the current list, yet it carries no mark because the store already knows
    // it.
    EXPECT_EQ(marks, (std::vector<bool>{true, false, true, false})) << "stored accounts are not news";

    const std::optional<DashboardCount> count = RunClosingWork(snapshot, session, log);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->index, 2);
    EXPECT_EQ(count->value, 4);
    // The accounts stored by this close, 1 and 3, go in front of the older 2 and 9 and keep their
    // own order.
    EXPECT_EQ(Ids(session.oldBlockUsersDD), (Ids_{1, 3, 2, 9})) << "newest first";
    EXPECT_TRUE(session.newBlockedUsers.empty());

    // Leaving again with the same rows stores nothing twice, even with the accounts handed in again.
    session.newBlockedUsers = {Account(3)};
    // This snapshot is taken after the first close, so account 3 is handed in as news while the
    // store already holds it. The file must keep four records.
    RunClosingWork(TakeAccountListSnapshot(AccountListKind::BlockedYou, session), session, log);
    EXPECT_EQ(Ids(Store().LoadList<FollowerDD>(FileName::block_users)), (Ids_{1, 3, 2, 9}));
}

TEST_F(AccountListTest, EachScreenStoresWhatItListedAndNamesItsDashboardEntry) {
    struct Case {
        AccountListKind kind;
        // No file means that the screen stores nothing and returns no count; tab and index are
        // then not looked at.
        std::optional<FileName> file;
        Tab tab;
        int index;
    };
    const Case cases[] = {
        {AccountListKind::NewFollowers, FileName::new_followers, Tab::Engagement, 0},
        {AccountListKind::LostFollowers, FileName::lost_followers, Tab::Analysis, 3},
        {AccountListKind::BlockedYou, FileName::block_users, Tab::Analysis, 2},
        {AccountListKind::ProfileViewers, FileName::profile_viewers, Tab::Analysis, 4},
        {AccountListKind::SecretAdmirers, FileName::secret_admirers, Tab::Engagement, 3},
        {AccountListKind::NotFollowingBack, std::nullopt, Tab::Analysis, 0},
        {AccountListKind::NotFollowingYouBack, std::nullopt, Tab::Analysis, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ScreenNameOf(c.kind)));
        // Starts each case with an empty account folder, so a file found afterwards was written by
        // that case and not by an earlier one.
        std::filesystem::remove_all(Store().path());
        std::filesystem::create_directories(Store().path());
        // Every list a kind could read holds the same two accounts, so the expected numbers below
        // do not depend on which list is used.
        session.newFollowers = session.lostFollowers = session.blockedUsers = session.newBlockedUsers =
            session.profileViewers = session.secretAdmirers = session.followersIdontFollow =
                session.followingsWhoDontFollowMe = Accounts({11, 12});
        session.nonFollowerViewers.clear();
        session.oldNewFollowersDD = session.oldLostFollowersDD = session.oldBlockUsersDD = Entries({10}, earlier);
        session.oldFollowersDD = Entries({12, 10}, earlier);

        const std::optional<DashboardCount> count =
            RunClosingWork(TakeAccountListSnapshot(c.kind, session), session, log);

        if (!c.file) {
            EXPECT_FALSE(count);
            EXPECT_TRUE(std::filesystem::is_empty(Store().path()));
            continue;
        }
        ASSERT_TRUE(count);
        EXPECT_EQ(count->tab, c.tab);
        EXPECT_EQ(count->index, c.index);
        // Three is the two listed accounts plus the stored account 10. Kinds that close when
        // destroyed are expected at two, the listed accounts alone.
        EXPECT_EQ(count->value, 3 - (ClosesWhenDestroyed(c.kind) ? 1 : 0));
        EXPECT_TRUE(Exists(*c.file));
    }
}

TEST_F(AccountListTest, AnEmptyListShowsTheNoticeAndClosesWithoutWork) {
    for (AccountListKind kind : {AccountListKind::NewFollowers, AccountListKind::LostFollowers,
                                 AccountListKind::BlockedYou, AccountListKind::ProfileViewers,
                                 AccountListKind::SecretAdmirers, AccountListKind::NotFollowingBack}) {
        SCOPED_TRACE(std::string(ScreenNameOf(kind)));
        AccountListSnapshot snapshot = TakeAccountListSnapshot(kind, session);
        EXPECT_FALSE(snapshot.IsFullList());
        EXPECT_FALSE(RunClosingWork(snapshot, session, log));
    }
    // Looks at the whole folder after all the kinds have closed, so a single write by one of them
    // fails the test.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

// A run that publishes while the screen is open changes neither what the screen walks nor what it stores.
TEST_F(AccountListTest, ClosingStoresTheListedAccountsOnlyAndLeavesALaterRunsNews) {
    session.newFollowers = Accounts({1, 2});
    AccountListSnapshot snapshot = TakeAccountListSnapshot(AccountListKind::NewFollowers, session);

    // Replaces the list the snapshot was taken from, as a later run would. The snapshot must go on
    // listing 1 and 2.
    session.newFollowers = Accounts({1, 2, 3});
    session.oldNewFollowersDD = Entries({8}, earlier);
    EXPECT_EQ(EntryIds(snapshot.batches, 0, snapshot.batches.Size()), (Ids_{1, 2}));

    const std::optional<DashboardCount> count = RunClosingWork(snapshot, session, log);
    ASSERT_TRUE(count);
    // The stored list is read at closing time, not at opening: 1 and 2 join the 8 that arrived in
    // between, which makes three.
    EXPECT_EQ(count->value, 3);
    EXPECT_EQ(Ids(session.oldNewFollowersDD), (Ids_{1, 2, 8}));
    EXPECT_EQ(Ids(session.newFollowers), Ids_{3}) << "not shown yet, still news";

    // Closing the same snapshot a second time must find its accounts stored already and add
    // nothing.
    RunClosingWork(snapshot, session, log);
    EXPECT_EQ(Ids(Store().LoadList<FollowerDD>(FileName::new_followers)), (Ids_{1, 2, 8})) << "stored once";
}

TEST_F(AccountListTest, AFailedSaveIsLoggedAndKeepsTheNewsForTheNextClose) {
    const std::string gone = folder.File("gone");
    InstagramController broken(ServiceConfig::Defaults(), log, clock, host::DataDir(gone),
                               [] { return std::shared_ptr<IHttpClient>(); });
    // The data folder turns into a file: every write fails.
    std::filesystem::remove_all(gone);
    // No file can be created below a path that is itself a regular file. The controller is built
    // before the swap, and remove_all is content with a missing path, so it does not matter
    // whether the folder was ever made.
    std::ofstream(gone).put('x');
    broken.myUser = session.myUser;
    broken.lostFollowers = Accounts({4, 5});
    // The followers on record still include the lost accounts 4 and 5, so the last check can show
    // that a failed save leaves that list whole.
    broken.oldFollowersDD = Entries({4, 5, 6}, earlier);
    AccountListSnapshot snapshot = TakeAccountListSnapshot(AccountListKind::LostFollowers, broken);

    // No count is returned and the session's lists stay as they were, so the next close still has
    // the same accounts to store.
    EXPECT_FALSE(RunClosingWork(snapshot, broken, log)) << "the dashboard keeps its news";
    EXPECT_TRUE(capture->Contains("LostFollowersUI"));
    EXPECT_EQ(Ids(broken.lostFollowers), (Ids_{4, 5}));
    EXPECT_TRUE(broken.oldLostFollowersDD.empty());
    EXPECT_EQ(Ids(broken.oldFollowersDD), (Ids_{4, 5, 6}));
}

}  // namespace
}  // namespace orbilan
