#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <utility>

#include "util/VertexPairSet.h"

namespace {

using korvane::VertexPairSet;

TEST(VertexPairSetTest, HoldsUnorderedPairsOfDistinctVertices) {
    VertexPairSet pairs;
    EXPECT_FALSE(pairs.contains(0, 1));  // no table yet
    EXPECT_TRUE(pairs.insert(3, 0));
    EXPECT_TRUE(pairs.contains(0, 3));
    EXPECT_TRUE(pairs.contains(3, 0));
    EXPECT_FALSE(pairs.insert(0, 3));
    EXPECT_FALSE(pairs.contains(0, 0));
    EXPECT_FALSE(pairs.insert(5, 5));
    EXPECT_FALSE(pairs.contains(5, 5));
    EXPECT_TRUE(pairs.insert(UINT32_MAX, 0));
    EXPECT_TRUE(pairs.contains(0, UINT32_MAX));
    EXPECT_FALSE(pairs.contains(UINT32_MAX, 1));
    EXPECT_EQ(2u, pairs.size());
    pairs.reset(1);
    EXPECT_EQ(0u, pairs.size());
    EXPECT_FALSE(pairs.contains(0, 3));
    pairs.release();
    EXPECT_FALSE(pairs.contains(0, 3));
    EXPECT_TRUE(pairs.insert(0, 3));
}

// Against an ordered set of pairs, through several growths of the table and
// after a reset to a smaller size; the vertices crowd a few values so that
// probe runs get long.
TEST(VertexPairSetTest, AgreesWithAnOrderedSetWhileGrowing) {
    std::mt19937 random(7);
    VertexPairSet pairs;
    for (std::size_t reserved : {0u, 5000u, 10u}) {
        pairs.reset(reserved);
        std::set<std::pair<uint32_t, uint32_t>> expected;
        std::uniform_int_distribution<uint32_t> vertex(0, 150);
        for (int n = 0; n < 20000; ++n) {
            const uint32_t a = vertex(random);
            const uint32_t b = n % 3 == 0 ? vertex(random) << 20 : vertex(random);
            const auto key = std::make_pair(std::min(a, b), std::max(a, b));
            const bool held = a != b && expected.count(key) != 0;
            ASSERT_EQ(held, pairs.contains(a, b)) << a << " " << b;
            ASSERT_EQ(a != b && !held, pairs.insert(a, b)) << a << " " << b;
            if (a != b) expected.insert(key);
        }
        EXPECT_EQ(expected.size(), pairs.size());
        for (const auto& pair : expected) ASSERT_TRUE(pairs.contains(pair.second, pair.first));
    }
}

}  // namespace
