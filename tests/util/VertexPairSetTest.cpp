// The pair set must behave as a set of ordered pairs through any mix of
// insertions, erasures and resets: the block sampler rejects drawn dyads by
// what it answers.

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "util/VertexPairSet.h"

namespace {

TEST(VertexPairSetTest, AnswersAsAnOrderedSetThroughGrowthAndErasure) {
    // Few distinct vertices, so that keys collide, runs of occupied slots
    // wrap around the end of the table, and erasures move keys back.
    for (uint32_t vertices : {3u, 40u, 3000u}) {
        std::mt19937 rng(vertices);
        std::uniform_int_distribution<uint32_t> vertex(0, vertices - 1);
        std::bernoulli_distribution erasing(0.45);
        korvane::VertexPairSet pending;
        std::set<std::pair<uint32_t, uint32_t>> reference;
        for (int step = 0; step < 200000; ++step) {
            const uint32_t from = vertex(rng), to = vertex(rng);
            if (erasing(rng)) {
                const bool erased = reference.erase({from, to}) > 0;
                ASSERT_EQ(erased, pending.erase(from, to))
                    << vertices << " vertices, step " << step;
            } else {
                reference.insert({from, to});
                pending.insert(from, to);
            }
            ASSERT_EQ(reference.size(), pending.size()) << vertices << " vertices, step " << step;
            if (step % 997 != 0) continue;
            for (uint32_t a = 0; a < std::min(vertices, 40u); ++a)
                for (uint32_t b = 0; b < std::min(vertices, 40u); ++b)
                    ASSERT_EQ(reference.count({a, b}) > 0, pending.contains(a, b))
                        << vertices << " vertices, step " << step;
        }
    }
}

TEST(VertexPairSetTest, ExtremeVertexNumbersAreKeptApart) {
    // Vertex numbers run up to 2147483646 (N is an int); self-ties never
    // reach the set.
    korvane::VertexPairSet pending;
    const uint32_t top = 2147483646u;
    pending.insert(0, top);
    pending.insert(top, 0);
    pending.insert(top - 1, top);
    EXPECT_TRUE(pending.contains(0, top));
    EXPECT_TRUE(pending.contains(top, 0));
    EXPECT_TRUE(pending.contains(top - 1, top));
    EXPECT_FALSE(pending.contains(top, top - 1));
    EXPECT_TRUE(pending.erase(top, 0));
    EXPECT_FALSE(pending.erase(top, 0));
    EXPECT_EQ(2u, pending.size());
}

// A reset empties the set and sizes it for what comes; inserting more than
// that grows it again. A release leaves an empty, usable set.
TEST(VertexPairSetTest, ResetAndReleaseEmptyTheSet) {
    korvane::VertexPairSet pairs;
    for (uint32_t a = 0; a < 5000; ++a) pairs.insert(a, a + 1);
    for (size_t expected : {size_t(0), size_t(10), size_t(100000)}) {
        pairs.reset(expected);
        EXPECT_EQ(0u, pairs.size());
        EXPECT_FALSE(pairs.contains(0, 1));
        for (uint32_t a = 0; a < 3000; ++a) pairs.insert(a, 7);
        EXPECT_EQ(3000u, pairs.size());
        for (uint32_t a = 0; a < 3000; ++a) ASSERT_TRUE(pairs.contains(a, 7)) << a;
        EXPECT_FALSE(pairs.contains(7, 0));
    }
    pairs.release();
    EXPECT_EQ(0u, pairs.size());
    EXPECT_FALSE(pairs.contains(0, 7));
    pairs.insert(0, 7);
    EXPECT_TRUE(pairs.contains(0, 7));
}

}  // namespace
