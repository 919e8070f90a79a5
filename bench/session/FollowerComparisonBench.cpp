// The comparison phase at the size of a large account, against the bare set differences it computes, done with
// absl::flat_hash_set over plain ids and nothing else. Also reports the heap held per account at the peak.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "BenchAccounts.h"
#include "absl/container/flat_hash_set.h"
#include "session/FollowerComparison.h"

namespace {

// Live and peak heap bytes of the whole process, counted by the allocator's own sizes.
std::atomic<int64_t> liveBytes{0};
// Highest live total since the last reset; the benchmark sets it back to the current total before
// its loop.
std::atomic<int64_t> peakBytes{0};

// fetch_add returns the total before the addition, so the size is added once more to get the new
// one: with 1000 bytes live, a block of 24 gives 1024.
void Count(void* p) {
    int64_t now = liveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed) +
                  static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = peakBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads peak with the current value, so the loop ends once this thread has
    // stored its total or another has recorded one at least as high.
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

// Deleting a null pointer is allowed and changes nothing in the count.
void Uncount(void* p) {
    if (p) liveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}

// The size can be asked only while the block is still allocated, so counting comes before freeing.
// Blocks from both allocation functions below may be passed to free.
void Release(void* p) {
    Uncount(p);
    std::free(p);
}

void* Allocate(size_t size) {
    // malloc may return null for zero bytes, which would look like a failure, while operator new
    // has to return a usable pointer; hence at least one byte.
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    Count(p);
    return p;
}

void* AllocateAligned(size_t size, std::align_val_t align) {
    size_t a = static_cast<size_t>(align);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 100 bytes
    // at alignment 64 become 163 / 64 * 64 = 128.
    void* p = std::aligned_alloc(a, (size + a - 1) / a * a);
    if (!p) throw std::bad_alloc();
    Count(p);
    return p;
}

}  // namespace

// These replacements apply to the whole program. The new and delete forms must stay paired, or the
// live total drifts. Memory taken straight from malloc is not counted.
void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Release(p); }

namespace orbilan::bench {
namespace {

constexpr int64_t MILLION = 1'000'000;
constexpr int64_t HISTORY = 100'000;

// One account's lists. Followings overlap half the followers; 5% of the stored followers and 10% of the stored
// followings are gone; the feed's accounts overlap the stored histories in part.
struct Account {
    FollowerList followers, followings, profileViewers, nonFollowerViewers, newFollowers;
    FollowerDDList oldFollowersDD, oldFollowingsDD, oldNewFollowersDD, oldLostFollowersDD, oldBlockUsersDD;
    FollowerList oldProfileViewersDD, oldSecretAdmirersDD, blockedUsers;

    // Sums list lengths, so an id found in several lists counts once for each. The fixture has
    // three lists of 1,000,000 and ten of 100,000, which makes 4,000,000.
    size_t Records() const {
        return followers.size() + followings.size() + profileViewers.size() + nonFollowerViewers.size() +
               newFollowers.size() + oldFollowersDD.size() + oldFollowingsDD.size() + oldNewFollowersDD.size() +
               oldLostFollowersDD.size() + oldBlockUsersDD.size() + oldProfileViewersDD.size() +
               oldSecretAdmirersDD.size() + blockedUsers.size();
    }
    // Filled by position, so the order has to follow the fields of FollowerComparisonInput. The
    // two block lists are absent because they go to SettleBlockedAccounts instead.
    FollowerComparisonInput Input() const {
        return {followers,       followings,        profileViewers,     nonFollowerViewers,  newFollowers,
                oldFollowersDD,  oldFollowingsDD,   oldNewFollowersDD,  oldLostFollowersDD,  oldProfileViewersDD,
                oldSecretAdmirersDD};
    }
};

// Makes new objects on each call, so the same account in two lists is two objects that agree only
// by Id.
FollowerList Range(int64_t first, int64_t count) {
    FollowerList list;
    list.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) list.push_back(BenchAccount(first + i));
    return list;
}

FollowerDDList Stored(int64_t first, int64_t count) {
    FollowerDDList list;
    list.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) list.push_back(FollowerDD{BenchAccount(first + i), {}});
    return list;
}

// The ranges are chosen so that each difference has a known size. Indexes run from the first
// argument up to first plus count, end excluded.
Account MakeAccount() {
    Account a;
    a.followers = Range(0, MILLION);
    // Covers 500,000 to 1,499,999; the lower half are followers too.
    a.followings = Range(MILLION / 2, MILLION);
    // Covers 50,000 to 1,049,999. The last 50,000 are beyond the current followers and so count as
    // lost.
    a.oldFollowersDD = Stored(MILLION / 20, MILLION);
    // Starts at 490,000, which puts its first 10,000 entries before the current followings.
    a.oldFollowingsDD = Stored(MILLION / 2 - HISTORY / 10, HISTORY);
    // Covers 950,000 to 1,049,999, so it shares its first 50,000 with the stored new followers on
    // the next line.
    a.newFollowers = Range(MILLION - HISTORY / 2, HISTORY);
    a.oldNewFollowersDD = Stored(MILLION - HISTORY, HISTORY);
    // Starts at 975,000 and shares 75,000 entries with the new followers, leaving 25,000 of its
    // own.
    a.oldLostFollowersDD = Stored(MILLION - HISTORY / 4, HISTORY);
    a.oldBlockUsersDD = Stored(3 * MILLION, HISTORY);
    a.profileViewers = Range(0, HISTORY);
    a.nonFollowerViewers = Range(2 * MILLION, HISTORY);
    a.oldProfileViewersDD = Range(HISTORY / 2, HISTORY);
    a.oldSecretAdmirersDD = Range(2 * MILLION + HISTORY / 2, HISTORY);
    // Starts halfway into the stored block list, so 50,000 blocked accounts are new.
    a.blockedUsers = Range(3 * MILLION + HISTORY / 2, HISTORY);
    return a;
}

// Built on first use and kept until the process ends. Callers fetch it before their loops, so
// building it is not timed.
const Account& TheAccount() {
    static const Account account = MakeAccount();
    return account;
}

void BM_FollowerComparison(benchmark::State& state) {
    const Account& a = TheAccount();
    const int64_t before = liveBytes.load();
    // Forgets the peak reached while the fixture was built; from here only the comparison can
    // raise it above the inputs.
    peakBytes.store(before);
    size_t lost = 0;
    for (auto _ : state) {
        FollowerComparison c = CompareFollowers(a.Input());
        // Every profile is found: the lookups are the run's requests, not local work.
        SettleBlockedAccounts(c, std::vector<bool>(c.lostFollowers.size(), true),
                              std::vector<bool>(c.lostFollowings.size(), true), a.blockedUsers, a.oldBlockUsersDD);
        lost = c.lostFollowers.size();
        benchmark::DoNotOptimize(c);
    }
    // Checks the result against the fixture: 1,000,000 / 20 = 50,000 stored followers are missing
    // from the current list.
    if (lost != static_cast<size_t>(MILLION / 20)) state.SkipWithError("unexpected fixture");
    // The heap at the peak, inputs included, over every account record the lists hold.
    state.counters["peak_bytes_per_account"] = static_cast<double>(peakBytes.load()) / static_cast<double>(a.Records());
    // Subtracting the live total from before the loop removes the inputs and leaves what the
    // comparison itself added.
    state.counters["comparison_bytes_per_account"] =
        static_cast<double>(peakBytes.load() - before) / static_cast<double>(a.Records());
}
BENCHMARK(BM_FollowerComparison)->Unit(benchmark::kMillisecond);

using IdSet = absl::flat_hash_set<int64_t>;

// Collects the ids of a list through a projection, since the two kinds of list hold different
// element types. Reserving first avoids rehashing while filling; repeated ids collapse into one.
template <typename List>
IdSet Ids(const List& list, int64_t (*id)(const typename List::value_type&)) {
    IdSet set;
    set.reserve(list.size());
    for (const auto& item : list) set.insert(id(item));
    return set;
}

int64_t AccountId(const std::shared_ptr<Follower>& f) { return f->Id; }
int64_t EntryId(const FollowerDD& e) { return e.follower->Id; }

// Returns the ids of the list that are not in the set, in the list's own order and with any
// repeats kept.
template <typename List>
std::vector<int64_t> Without(const List& list, int64_t (*id)(const typename List::value_type&), const IdSet& set) {
    std::vector<int64_t> out;
    for (const auto& item : list) {
        if (!set.contains(id(item))) out.push_back(id(item));
    }
    return out;
}

// The same differences over ids alone: no records kept, no marks, no order beyond the scan.
void BM_BareSetDifferences(benchmark::State& state) {
    const Account& a = TheAccount();
    for (auto _ : state) {
        IdSet followers = Ids(a.followers, AccountId);
        IdSet storedViewers = Ids(a.oldProfileViewersDD, AccountId);
        int64_t newViewers = 0;
        // The negated test adds 1 or 0; half of the 100,000 viewers are not stored, so this adds
        // 50,000.
        for (const auto& v : a.profileViewers) newViewers += !storedViewers.contains(v->Id);
        std::vector<int64_t> notFollowed;
        for (const auto& f : a.followers) {
            if (!f->FollowedByViewer) notFollowed.push_back(f->Id);
        }
        auto notFollowingBack = Without(a.followings, AccountId, followers);
        auto lostFollowers = Without(a.oldFollowersDD, EntryId, followers);
        IdSet newIds = Ids(a.newFollowers, AccountId);
        auto lostHistory = Without(a.oldLostFollowersDD, EntryId, newIds);
        IdSet lostIds(lostFollowers.begin(), lostFollowers.end());
        std::vector<int64_t> newHistory;
        for (const auto& e : a.oldNewFollowersDD) {
            // Keeps stored new followers that are still new and not lost. With this fixture these
            // are 950,000 to 999,999, which leaves the other 50,000 for stillNew.
            if (newIds.contains(e.follower->Id) && !lostIds.contains(e.follower->Id)) newHistory.push_back(e.follower->Id);
        }
        IdSet newHistoryIds(newHistory.begin(), newHistory.end());
        auto stillNew = Without(a.newFollowers, AccountId, newHistoryIds);
        // The temporary id set lives until the end of the full statement, so Without may take it
        // by reference.
        auto lostFollowings = Without(a.oldFollowingsDD, EntryId, Ids(a.followings, AccountId));
        auto newBlocked = Without(a.blockedUsers, AccountId, Ids(a.oldBlockUsersDD, EntryId));
        // Continues the count started above. None of these viewers is stored, so all 100,000 are
        // added and the total is 150,000.
        for (const auto& v : a.nonFollowerViewers) newViewers += !storedViewers.contains(v->Id);
        auto newAdmirers = Without(a.nonFollowerViewers, AccountId, Ids(a.oldSecretAdmirersDD, AccountId));
        // Each result is handed over, so that the compiler cannot drop the work behind any of
        // them.
        benchmark::DoNotOptimize(newViewers);
        benchmark::DoNotOptimize(notFollowed.data());
        benchmark::DoNotOptimize(notFollowingBack.data());
        benchmark::DoNotOptimize(lostHistory.data());
        benchmark::DoNotOptimize(stillNew.data());
        benchmark::DoNotOptimize(lostFollowings.data());
        benchmark::DoNotOptimize(newBlocked.data());
        benchmark::DoNotOptimize(newAdmirers.data());
    }
}
BENCHMARK(BM_BareSetDifferences)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbilan::bench
