// The tie-pair table must answer as the first tie of each ordered pair and
// the sign of each would: the loader leaves out repeats and counts mutual
// pairs by what it answers.

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/signed/TiePairTable.h"

namespace {

using korvane::TiePairTable;
using Tie = TiePairTable::Tie;

// What the table should answer, from a map of the first sign of each ordered
// pair read.
Tie expectedTie(std::map<std::pair<uint32_t, uint32_t>, bool>& first, uint32_t from, uint32_t to,
                bool negative) {
    if (!first.emplace(std::make_pair(from, to), negative).second) return Tie::Repeated;
    const auto reverse = first.find({to, from});
    if (reverse == first.end()) return Tie::Single;
    return reverse->second == negative ? Tie::Mutual : Tie::Opposed;
}

TEST(TiePairTableTest, AnswersAsTheFirstTieOfEachOrderedPairThroughGrowth) {
    // Few distinct vertices, so that pairs collide, repeat in both orders and
    // runs of occupied slots wrap around the end of the table; many, so that
    // the table doubles many times.
    for (uint32_t vertices : {2u, 3u, 40u, 3000u, 200000u}) {
        std::mt19937 rng(vertices);
        std::uniform_int_distribution<uint32_t> vertex(0, vertices - 1);
        std::bernoulli_distribution negative(0.3);
        TiePairTable table;
        std::map<std::pair<uint32_t, uint32_t>, bool> first;
        size_t pairs = 0;
        for (int step = 0; step < 300000; ++step) {
            const uint32_t from = vertex(rng), to = vertex(rng);
            if (from == to) continue;
            const bool sign = negative(rng);
            const Tie expected = expectedTie(first, from, to, sign);
            if (expected == Tie::Single) ++pairs;
            table.prefetch(from, to);
            ASSERT_EQ(static_cast<int>(expected), static_cast<int>(table.record(from, to, sign)))
                << vertices << " vertices, step " << step << ": " << from << " -> " << to;
            ASSERT_EQ(pairs, table.size()) << vertices << " vertices, step " << step;
            ASSERT_LE(4 * table.size(), 3 * table.capacity());
        }
    }
}

TEST(TiePairTableTest, PairsWhoseLastTieIsReadAreDropped) {
    // The ties of random pairs in random order, the later tie of a pair (or
    // its only tie, at random) marked as its last: the answers are those of
    // the first ties, and the table holds exactly the pairs that may still
    // get a tie, through erasures that move entries back across the end of
    // the table.
    for (uint32_t vertices : {5u, 60u, 3000u}) {
        std::mt19937 rng(vertices + 1);
        std::uniform_int_distribution<uint32_t> vertex(0, vertices - 1);
        struct TieToRecord {
            uint32_t from, to;
            bool negative, last;
        };
        for (int round = 0; round < 20; ++round) {
            std::map<std::pair<uint32_t, uint32_t>, int> pairs;  // {a < b}: its ties
            std::vector<TieToRecord> ties;
            for (int k = 0; k < 4000; ++k) {
                uint32_t a = vertex(rng), b = vertex(rng);
                if (a == b) continue;
                if (a > b) std::swap(a, b);
                if (!pairs.emplace(std::make_pair(a, b), 0).second) continue;
                const int shape = static_cast<int>(rng() % 3);  // a->b, b->a or both
                if (shape != 1) ties.push_back({a, b, rng() % 2 == 0, false});
                if (shape != 0) ties.push_back({b, a, rng() % 2 == 0, false});
            }
            std::shuffle(ties.begin(), ties.end(), rng);
            // The second tie of a pair is its last; an only tie may be marked
            // or not, as in a matrix (below or above the diagonal).
            auto pairOf = [](const TieToRecord& tie) {
                return std::make_pair(std::min(tie.from, tie.to), std::max(tie.from, tie.to));
            };
            for (const TieToRecord& tie : ties) ++pairs[pairOf(tie)];
            std::map<std::pair<uint32_t, uint32_t>, int> seen;
            for (TieToRecord& tie : ties) {
                const int read = ++seen[pairOf(tie)];
                tie.last = pairs[pairOf(tie)] == 1 ? rng() % 2 == 0 : read == 2;
            }
            TiePairTable table;
            std::map<std::pair<uint32_t, uint32_t>, bool> first;
            size_t open = 0;
            for (size_t t = 0; t < ties.size(); ++t) {
                const TieToRecord& tie = ties[t];
                const Tie expected = expectedTie(first, tie.from, tie.to, tie.negative);
                if (expected == Tie::Single && !tie.last) ++open;
                if (expected != Tie::Single && tie.last) --open;
                ASSERT_EQ(static_cast<int>(expected),
                          static_cast<int>(table.record(tie.from, tie.to, tie.negative, tie.last)))
                    << vertices << " vertices, round " << round << ", tie " << t;
                ASSERT_EQ(open, table.size()) << vertices << " vertices, round " << round;
            }
            // Left: the only ties not marked as last.
            size_t unmarked = 0;
            for (const TieToRecord& tie : ties) unmarked += pairs[pairOf(tie)] == 1 && !tie.last;
            EXPECT_EQ(unmarked, table.size());
        }
    }
}

TEST(TiePairTableTest, ExtremeVertexNumbersAreKeptApart) {
    // Vertex numbers run up to 2147483646 (N is an int), 31 bits each in a
    // slot; self-ties never reach the table.
    TiePairTable table;
    const uint32_t top = 2147483646u;
    EXPECT_EQ(Tie::Single, table.record(0, top, true));
    EXPECT_EQ(Tie::Single, table.record(top - 1, top, false));
    EXPECT_EQ(Tie::Single, table.record(1, 0, false));
    EXPECT_EQ(Tie::Repeated, table.record(0, top, false));
    EXPECT_EQ(Tie::Mutual, table.record(top, 0, true));
    EXPECT_EQ(Tie::Repeated, table.record(top, 0, true));
    EXPECT_EQ(Tie::Repeated, table.record(0, top, true));
    EXPECT_EQ(Tie::Opposed, table.record(top, top - 1, true));
    EXPECT_EQ(Tie::Single, table.record(top, 1, false));
    EXPECT_EQ(Tie::Mutual, table.record(0, 1, false));
    EXPECT_EQ(4u, table.size());
}

}  // namespace
