// The set of pending ties must behave as a set of (sender, receiver) pairs
// through any mix of insertions and erasures: mutual pairs are counted by
// what it answers.

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "model/signed/PendingTies.h"

namespace {

TEST(PendingTiesTest, AnswersAsAnOrderedSetThroughGrowthAndErasure) {
    // Few distinct vertices, so that keys collide, runs of occupied slots
    // wrap around the end of the table, and erasures move keys back.
    for (uint32_t vertices : {3u, 40u, 3000u}) {
        std::mt19937 rng(vertices);
        std::uniform_int_distribution<uint32_t> vertex(0, vertices - 1);
        std::bernoulli_distribution erasing(0.45);
        korvane::PendingTies pending;
        std::set<std::pair<uint32_t, uint32_t>> reference;
        for (int step = 0; step < 200000; ++step) {
            const uint32_t from = vertex(rng), to = vertex(rng);
            if (erasing(rng)) {
                const bool erased = reference.erase({from, to}) > 0;
                ASSERT_EQ(erased, pending.erase(from, to)) << vertices << " vertices, step " << step;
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

TEST(PendingTiesTest, ExtremeVertexNumbersAreKeptApart) {
    // Vertex numbers run up to 2147483646 (N is an int); self-ties never
    // reach the set.
    korvane::PendingTies pending;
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

}  // namespace
