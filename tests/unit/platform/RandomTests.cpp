/*
 * Tests the seeded number generator: equal seeds repeat a sequence, values stay within a half-open
 * range, the spread is even, and one instance can serve several threads. The seeds are fixed
 * throughout, so the statistical checks give the same result on each run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <thread>
#include <vector>

#include "host/platform/Random.h"

namespace host {
namespace {

TEST(RandomTest, SameSeedSameSequenceOtherSeedAnother) {
    // The seeds 12345 and 12346 are neighbours on purpose: even close seeds must give different
    // sequences.
    Random a(12345), b(12345), c(12346);
    std::vector<int> fromA, fromB, fromC;
    for (int i = 0; i < 100; ++i) {
        fromA.push_back(a.Range(0, 1000));
        fromB.push_back(b.Range(0, 1000));
        fromC.push_back(c.Range(0, 1000));
    }
    EXPECT_EQ(fromA, fromB);
    EXPECT_NE(fromA, fromC);
    // Pinned, so a change of generator or reduction (which would change every seeded layout) is noticed.
    Random pinned(0);
    std::vector<int> first;
    for (int i = 0; i < 5; ++i) first.push_back(pinned.Range(0, 100));
    EXPECT_EQ(first, (std::vector<int>{60, 74, 10, 41, 73}));
}

TEST(RandomTest, RangeStaysInsideAndReachesEveryValue) {
    struct Case {
        int min, max;
    };
    // The upper end is exclusive, so {7, 8} can only give 7. The full int range has a width of
    // 4294967295, which overflows int and tests the arithmetic inside Range, as does the row that
    // ends at the largest int.
    const Case cases[] = {{0, 3}, {-5, 5}, {7, 8}, {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()},
                          {std::numeric_limits<int>::max() - 2, std::numeric_limits<int>::max()}};
    Random random(99);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << ")");
        // Each starts at the opposite extreme, so the first draw sets both.
        int lowest = std::numeric_limits<int>::max(), highest = std::numeric_limits<int>::min();
        for (int i = 0; i < 3000; ++i) {
            int value = random.Range(c.min, c.max);
            ASSERT_GE(value, c.min);
            ASSERT_LT(value, c.max);
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
        // Widened first, because the difference overflows int for the full range. Only widths up
        // to 10 are checked for their ends: 3000 draws practically cannot miss one of 10 values,
        // but could never cover billions.
        if (static_cast<long long>(c.max) - c.min <= 10) {
            EXPECT_EQ(lowest, c.min);
            EXPECT_EQ(highest, c.max - 1);
        }
    }
    // An empty or reversed range gives back its lower bound instead of failing.
    EXPECT_EQ(random.Range(4, 4), 4);
    EXPECT_EQ(random.Range(4, -1), 4);
}

TEST(RandomTest, RoughlyUniform) {
    Random random(7);
    std::vector<int> counts(3, 0);
    const int draws = 30000;
    for (int i = 0; i < draws; ++i) ++counts[static_cast<size_t>(random.Range(0, 3))];
    // Each bucket expects 10000 with a standard deviation of about 82; 500 is over six of them.
    for (int count : counts) EXPECT_NEAR(count, draws / 3, 500);
}

TEST(RandomTest, SharedBetweenThreads) {
    Random random(1);
    std::vector<std::thread> threads;
    std::vector<std::vector<int>> drawn(4);
    for (size_t t = 0; t < drawn.size(); ++t) {
        // The index is captured by value because the loop goes on changing it. Each thread fills
        // its own vector and the outer one is not resized, so only the generator is shared.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 1000; ++i) drawn[t].push_back(random.Range(0, 1 << 30));
        });
    }
    for (auto& thread : threads) thread.join();
    // Under the lock no two threads ever read the same state, so 4000 draws from 2^30 values are distinct.
    std::vector<int> all;
    for (const auto& d : drawn) all.insert(all.end(), d.begin(), d.end());
    // Sorting brings equal values next to each other, where adjacent_find detects them.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

}  // namespace
}  // namespace host
