/*
 * Runs CompareFollowers on small hand-made lists and checks which accounts come out as lost, new,
 * blocked, unreciprocated or secret admirers. Each test fills a RunLists with the fetched lists
 * and stored histories, calls Compare, and reads the derived lists by id or by record. Blocking is
 * a second step: SettleBlockedAccounts takes the comparison's lost lists plus one lookup result
 * per lost account and moves accounts without a profile to the blocked lists. The comparison must
 * therefore come first, and the lookup flags must follow the order of its lost lists.
 */
#include "session/FollowerComparison.h"

#include <gtest/gtest.h>

#include "SessionTestSupport.h"

namespace orbilan {
namespace {

using testing_support::Account;
using testing_support::Accounts;
using testing_support::Entries;
using testing_support::Ids;
using Ids_ = std::vector<int64_t>;

// The fetched lists and the stored histories of one run, empty unless a test fills them.
struct RunLists {
    // The lists hold shared pointers, so EXPECT_EQ on two lists or two elements asks for the very
    // same records, while Ids compares account ids alone. The tests use the first form where the
    // origin of a record matters.
    FollowerList followers, followings, profileViewers, nonFollowerViewers, newFollowers;
    FollowerDDList oldFollowersDD, oldFollowingsDD, oldNewFollowersDD, oldLostFollowersDD, oldBlockUsersDD;
    FollowerList oldProfileViewersDD, oldSecretAdmirersDD, blockedUsers;

    FollowerComparison Compare() const {
        // The braces fill the input by position, so this order has to match the input type's.
        // Several neighbours share a type, and swapping two of them would still compile.
        return CompareFollowers({followers, followings, profileViewers, nonFollowerViewers, newFollowers,
                                 oldFollowersDD, oldFollowingsDD, oldNewFollowersDD, oldLostFollowersDD,
                                 oldProfileViewersDD, oldSecretAdmirersDD});
    }
};

// The tests that use this also leave the id out of followings, so the account's own flag and the
// fetched list agree.
std::shared_ptr<Follower> NotFollowedBack(int64_t id) { return Account(id, false); }

TEST(FollowerComparison, FirstRunWithEmptyHistory) {
    RunLists run;
    run.followers = {Account(1), NotFollowedBack(2), Account(3)};
    run.followings = Accounts({1, 3, 4});
    run.profileViewers = Accounts({1, 2});
    run.nonFollowerViewers = Accounts({8, 9});
    // These are the same records as in followers, which lets the check of c.newFollowers below
    // compare pointers.
    run.newFollowers = {run.followers[1], run.followers[2]};

    FollowerComparison c = run.Compare();
    // Both lost lists are empty on a first run, so empty lookup lists have the matching length.
    SettleBlockedAccounts(c, {}, {}, run.blockedUsers, run.oldBlockUsersDD);

    EXPECT_EQ(Ids(c.followersIdontFollow), (Ids_{2}));
    EXPECT_EQ(Ids(c.followingsWhoDontFollowMe), (Ids_{4}));
    EXPECT_TRUE(c.lostFollowers.empty());
    EXPECT_TRUE(c.lostFollowings.empty());
    EXPECT_TRUE(c.blockedUsers.empty());
    EXPECT_TRUE(c.newBlockedUsers.empty());
    EXPECT_EQ(c.newFollowers, run.newFollowers);
    EXPECT_TRUE(c.oldNewFollowersDD.empty());
    EXPECT_TRUE(c.oldLostFollowersDD.empty());
    // Both viewer lists count: 1 and 2 follow, 8 and 9 do not, and none of the four is stored yet.
    // Only the latter two can be secret admirers, hence 2 below.
    EXPECT_EQ(c.newProfileViewers, 4);
    for (const auto& v : run.profileViewers) EXPECT_TRUE(v->IsNewProfileViewer);
    for (const auto& v : run.nonFollowerViewers) EXPECT_TRUE(v->IsNewProfileViewer && v->IsNewSecretAdmirer);
    EXPECT_EQ(c.secretAdmirers, run.nonFollowerViewers);
    EXPECT_EQ(c.newSecretAdmirers, 2);
}

TEST(FollowerComparison, EmptyViewersGiveNoSecretAdmirers) {
    FollowerComparison c = RunLists{}.Compare();
    EXPECT_TRUE(c.secretAdmirers.empty());
    EXPECT_EQ(c.newSecretAdmirers, 0);
    EXPECT_EQ(c.newProfileViewers, 0);
}

// A later run: every derived list keeps its source's order and holds its source's records.
TEST(FollowerComparison, LaterRunDerivesEachListInItsSourceOrder) {
    RunLists run;
    run.followers = {Account(3), Account(1), NotFollowedBack(5), NotFollowedBack(2)};
    run.followings = Accounts({4, 1, 6, 3});
    // Of these, 1 and 2 still follow, so 7 and 8 are lost. Among the stored followings next, 6 is
    // still followed, which leaves 10 and 11.
    run.oldFollowersDD = Entries({7, 1, 8, 2});
    run.oldFollowingsDD = Entries({6, 10, 11});

    FollowerComparison c = run.Compare();

    EXPECT_EQ(Ids(c.followersIdontFollow), (Ids_{5, 2}));
    EXPECT_EQ(c.followersIdontFollow[0], run.followers[2]);
    EXPECT_EQ(Ids(c.followingsWhoDontFollowMe), (Ids_{4, 6}));
    EXPECT_EQ(c.followingsWhoDontFollowMe[1], run.followings[2]);
    EXPECT_EQ(Ids(c.lostFollowers), (Ids_{7, 8}));
    // The fetched lists no longer contain a lost account, so its record has to come from the
    // stored entry; index 2 is the entry of 8.
    EXPECT_EQ(c.lostFollowers[1], run.oldFollowersDD[2].follower);
    EXPECT_EQ(Ids(c.lostFollowings), (Ids_{10, 11}));
}

TEST(FollowerComparison, HistoriesArePrunedAgainstTheFeedAndTheLostFollowers) {
    RunLists run;
    run.followers = Accounts({5, 12, 16});
    run.oldFollowersDD = Entries({5, 8});                   // 8 no longer follows
    run.newFollowers = Accounts({16, 5, 12});               // the feed's new followers
    run.oldLostFollowersDD = Entries({13, 5, 14});          // 5 follows again
    run.oldNewFollowersDD = Entries({5, 8, 15, 16});        // 8 is lost, 15 no longer new

    FollowerComparison c = run.Compare();

    EXPECT_EQ(Ids(c.oldLostFollowersDD), (Ids_{13, 14})) << "an account that follows again leaves the lost history";
    EXPECT_EQ(Ids(c.oldNewFollowersDD), (Ids_{5, 16}));
    EXPECT_EQ(c.oldNewFollowersDD[1].follower, run.oldNewFollowersDD[3].follower);
    // All three feed accounts follow now, but 16 and 5 survive in the pruned history of new
    // followers, which leaves 12.
    EXPECT_EQ(Ids(c.newFollowers), (Ids_{12})) << "only accounts not stored yet stay new";
    EXPECT_EQ(Ids(run.oldNewFollowersDD), (Ids_{5, 8, 15, 16})) << "the inputs are left alone";
}

TEST(FollowerComparison, ANewFollowerFollowsNowAndCountsOnce) {
    RunLists run;
    run.followers = Accounts({5, 6});
    // 7 followed and left, the feed still shows the follow; 5 followed, left and followed again.
    run.newFollowers = Accounts({5, 7, 6, 5});
    run.oldLostFollowersDD = Entries({7, 5});

    FollowerComparison c = run.Compare();

    // The feed lists 5, 7, 6, 5: 7 is dropped because it is not among the followers, and the
    // second 5 because it repeats the first.
    EXPECT_EQ(Ids(c.newFollowers), (Ids_{5, 6}));
    EXPECT_EQ(c.newFollowers[0], run.newFollowers[0]) << "the feed's first mention";
    EXPECT_EQ(Ids(c.oldLostFollowersDD), (Ids_{7})) << "only an account that follows again leaves the lost history";
}

TEST(FollowerComparison, ViewerMarksFollowTheStoredLists) {
    RunLists run;
    run.profileViewers = Accounts({3, 1});
    run.nonFollowerViewers = Accounts({20, 21});
    run.oldProfileViewersDD = Accounts({1, 21});
    run.oldSecretAdmirersDD = Accounts({20});
    // Marks left over from an earlier run are cleared when the account is stored by now.
    run.profileViewers[1]->IsNewProfileViewer = true;
    run.nonFollowerViewers[0]->IsNewSecretAdmirer = true;

    FollowerComparison c = run.Compare();

    // The two stored lists are checked separately. As profile viewers, 3 and 20 are new while 1
    // and 21 are stored; as secret admirers, 20 is stored and 21 is new. One account can thus be
    // new in one respect and known in the other.
    EXPECT_EQ(c.newProfileViewers, 2);
    EXPECT_TRUE(run.profileViewers[0]->IsNewProfileViewer);
    EXPECT_FALSE(run.profileViewers[1]->IsNewProfileViewer);
    EXPECT_TRUE(run.nonFollowerViewers[0]->IsNewProfileViewer);
    EXPECT_FALSE(run.nonFollowerViewers[1]->IsNewProfileViewer);
    EXPECT_EQ(c.newSecretAdmirers, 1);
    EXPECT_FALSE(c.secretAdmirers[0]->IsNewSecretAdmirer);
    EXPECT_TRUE(c.secretAdmirers[1]->IsNewSecretAdmirer);
}

TEST(FollowerComparison, AccountsWithoutProfileBecomeBlocked) {
    RunLists run;
    run.oldFollowersDD = Entries({7, 8, 9});
    run.oldFollowingsDD = Entries({10, 11, 12});
    run.blockedUsers = Accounts({11});        // found in an earlier run, another record with the same id
    run.oldBlockUsersDD = Entries({10});

    FollowerComparison c = run.Compare();
    ASSERT_EQ(Ids(c.lostFollowers), (Ids_{7, 8, 9}));
    ASSERT_EQ(Ids(c.lostFollowings), (Ids_{10, 11, 12}));
    // The flags pair up with the lost lists by position, false meaning no profile was found: 7 and
    // 9 of the followers, 10 and 11 of the followings. The accounts 8 and 12 still have a profile
    // and stay lost.
    SettleBlockedAccounts(c, {false, true, false}, {false, false, true}, run.blockedUsers, run.oldBlockUsersDD);

    EXPECT_EQ(Ids(c.lostFollowers), (Ids_{8}));
    EXPECT_EQ(Ids(c.lostFollowings), (Ids_{12}));
    EXPECT_EQ(Ids(c.blockedUsers), (Ids_{11, 7, 9, 10})) << "a lost following already blocked is not listed twice";
    EXPECT_EQ(c.blockedUsers[0], run.blockedUsers[0]);
    // 10 is blocked but already in the stored block history, so it is not new. 11 was found by an
    // earlier run yet never stored, so it still counts as new.
    EXPECT_EQ(Ids(c.newBlockedUsers), (Ids_{11, 7, 9}));
    EXPECT_EQ(Ids(run.blockedUsers), (Ids_{11}));
}

// The same record stored twice is looked up twice; each missing lookup takes out its first occurrence.
TEST(FollowerComparison, RecordsListedTwiceAreSettledPerLookup) {
    struct Case {
        std::vector<bool> hasProfile;
        size_t lostLeft;
        size_t blocked;
    };
    for (const Case& k : {Case{{false, false}, 0, 2}, Case{{false, true}, 1, 1}, Case{{true, false}, 1, 1},
                          Case{{true, true}, 2, 0}}) {
        RunLists run;
        auto twice = Account(7);
        // Both entries point to one record, so neither pointer nor id can tell them apart, and
        // just the number of failed lookups decides how many leave.
        run.oldFollowersDD = {FollowerDD{twice, {}}, FollowerDD{twice, {}}};
        FollowerComparison c = run.Compare();
        SettleBlockedAccounts(c, k.hasProfile, {}, run.blockedUsers, run.oldBlockUsersDD);
        EXPECT_EQ(c.lostFollowers.size(), k.lostLeft);
        // Lost followers are not merged by id here: two failed lookups of 7 list it twice.
        EXPECT_EQ(c.blockedUsers.size(), k.blocked);
    }
}

TEST(FollowerComparison, LookupsMustMatchTheCandidates) {
    RunLists run;
    run.oldFollowersDD = Entries({7});
    FollowerComparison c = run.Compare();
    // One lost follower but no lookup result: the lengths differ, and the call throws instead of
    // guessing a result for 7.
    EXPECT_THROW(SettleBlockedAccounts(c, {}, {}, run.blockedUsers, run.oldBlockUsersDD), std::invalid_argument);
}

}  // namespace
}  // namespace orbilan
