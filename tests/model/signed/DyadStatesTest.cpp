// The table of the nine dyad states: their order (part of every output,
// through the draws and the sums), their statistics and the weights formed
// from them.

#include "format/DyadStates.h"

#include <cmath>
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

namespace {

using korvane::DyadParameters;
using korvane::DyadStateProbabilities;
using korvane::kNumDyadStates;

// One expected row, written out by hand so that the table under test is compared with values it
// did not produce. A row's position in kStateCases is the state number it describes.
struct StateCase {
    const char* name;
    int tieAToB;
    int tieBToA;
    // A tie counts for its receiver, with its sign: a negative a->b puts -1 in b's column.
    // expectedWeight multiplies these columns by the parameters in the same order.
    int statistics[5];  // trust received by a, by b, negative ties, negative and positive both ways
    // The number of the state seen with a and b exchanged. The symmetric states 6, 7 and 8 name
    // themselves.
    int mirrored;
    int ties;
};

// State 4, for example, has a->b = -1 and b->a = 1: a receives 1, b receives -1, there is one
// negative tie and no reciprocity term, the mirror is state 5, and two ties are present.
const StateCase kStateCases[kNumDyadStates] = {
    {"negative a->b", -1, 0, {0, -1, 1, 0, 0}, 1, 1},
    {"negative b->a", 0, -1, {-1, 0, 1, 0, 0}, 0, 1},
    {"positive a->b", 1, 0, {0, 1, 0, 0, 0}, 3, 1},
    {"positive b->a", 0, 1, {1, 0, 0, 0, 0}, 2, 1},
    {"negative a->b, positive b->a", -1, 1, {1, -1, 1, 0, 0}, 5, 2},
    {"positive a->b, negative b->a", 1, -1, {-1, 1, 1, 0, 0}, 4, 2},
    {"negative both ways", -1, -1, {-1, -1, 2, 1, 0}, 6, 2},
    {"positive both ways", 1, 1, {1, 1, 0, 0, 1}, 7, 2},
    {"empty", 0, 0, {0, 0, 0, 0, 0}, 8, 0},
};

TEST(DyadStatesTest, TheNineStatesInTheirFixedOrder) {
    // The loops here and in expectedWeight use a literal 5, so a changed number of statistics has
    // to stop the test first.
    ASSERT_EQ(5, korvane::kNumDyadStatistics);
    for (int s = 0; s < kNumDyadStates; ++s) {
        const StateCase& c = kStateCases[s];
        EXPECT_EQ(c.tieAToB, korvane::kDyadStates[s].tieAToB) << "state " << s << ": " << c.name;
        EXPECT_EQ(c.tieBToA, korvane::kDyadStates[s].tieBToA) << "state " << s << ": " << c.name;
        for (int t = 0; t < 5; ++t)
            EXPECT_EQ(c.statistics[t], korvane::dyadStatistic(t, s))
                << "state " << s << " (" << c.name << "), statistic " << t;
        EXPECT_EQ(c.mirrored, korvane::mirroredDyadState(s)) << "state " << s << ": " << c.name;
        EXPECT_EQ(c.ties, korvane::dyadStateTies(s)) << "state " << s << ": " << c.name;
    }
    EXPECT_EQ(8, korvane::kEmptyDyadState);
}

// exp of the dot product of the state's statistics with the parameters,
// formed without regard to the order of additions.
double expectedWeight(const StateCase& c, double thetaA, double thetaB, const DyadParameters& p) {
    // The order must match the columns of StateCase::statistics. State 6 then gives -thetaA -
    // thetaB + 2 * negDen + negRec.
    const double values[5] = {thetaA, thetaB, p.negDen, p.negRec, p.posRec};
    double potential = 0;
    for (int t = 0; t < 5; ++t) potential += c.statistics[t] * values[t];
    return std::exp(potential);
}

TEST(DyadStatesTest, WeightsAreTheExponentialsOfThePotentialsAndSwapWithTheVertices) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> uniform(-2, 2);
    for (int trial = 0; trial < 20; ++trial) {
        const double thetaA = uniform(rng), thetaB = uniform(rng);
        const DyadParameters p{uniform(rng), uniform(rng), uniform(rng)};
        double weights[kNumDyadStates], swapped[kNumDyadStates];
        const double sum = korvane::formDyadWeights(thetaA, thetaB, p, weights);
        korvane::formDyadWeights(thetaB, thetaA, p, swapped);
        double expectedSum = 0;
        for (int s = 0; s < kNumDyadStates; ++s) {
            const double expected = expectedWeight(kStateCases[s], thetaA, thetaB, p);
            // The tolerance is relative because the weights differ widely in size: with parameters
            // in [-2, 2], the potential of state 6 alone can lie anywhere from -10 to 10.
            EXPECT_NEAR(expected, weights[s], 1e-14 * expected) << kStateCases[s].name;
            // Exchanging the thetas must move each weight to the mirrored state: state 0 weighs
            // exp(negDen - thetaB), which is what state 1 weighs once thetaB is passed first.
            EXPECT_NEAR(weights[s], swapped[kStateCases[s].mirrored], 1e-14 * weights[s])
                << kStateCases[s].name;
            expectedSum += expected;
        }
        EXPECT_NEAR(expectedSum, sum, 1e-14 * expectedSum);

        DyadStateProbabilities probs{};
        EXPECT_EQ(sum, korvane::formDyadProbabilities(thetaA, thetaB, p, probs));
        double total = 0;
        for (int s = 0; s < kNumDyadStates; ++s) {
            // Exact equality holds the probabilities to a plain division by the sum; multiplying
            // by a reciprocal could round differently.
            EXPECT_EQ(weights[s] / sum, probs[s]) << kStateCases[s].name;
            total += probs[s];
        }
        EXPECT_NEAR(1.0, total, 1e-15);
    }
}

// The walk over all class pairs shares exponentials between the two orders
// of a pair: every pair must still get exactly the weights of its own.
TEST(DyadStatesTest, EveryClassPairGetsItsOwnWeightsToTheBit) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> uniform(-3, 3);
    const uint32_t K = 6;
    for (int trial = 0; trial < 20; ++trial) {
        double theta[K];
        for (double& t : theta) t = uniform(rng);
        const DyadParameters p{uniform(rng), uniform(rng), uniform(rng)};
        // Counts the calls for each ordered pair, zeroed anew for every trial.
        int visits[K][K] = {};
        korvane::forEachClassPairWeights(
            theta, K, p, [&](uint32_t k, uint32_t l, const double* weights, double sum) {
                ++visits[k][l];
                double own[kNumDyadStates];
                EXPECT_EQ(korvane::formDyadWeights(theta[k], theta[l], p, own), sum)
                    << "pair " << k << "," << l;
                for (int s = 0; s < kNumDyadStates; ++s)
                    EXPECT_EQ(own[s], weights[s])
                        << "pair " << k << "," << l << ", " << kStateCases[s].name;
            });
        // A skipped pair would make no comparison in the callback, so only this count reveals it,
        // along with pairs visited twice.
        for (uint32_t k = 0; k < K; ++k)
            for (uint32_t l = 0; l < K; ++l) EXPECT_EQ(1, visits[k][l]) << k << "," << l;
    }
}

TEST(DyadStatesTest, AllZeroParametersWeighEveryStateOne) {
    double weights[kNumDyadStates];
    // exp(0) is exactly 1 and nine ones add without rounding, so exact comparison is sound here.
    EXPECT_EQ(9.0, korvane::formDyadWeights(0, 0, {0, 0, 0}, weights));
    for (int s = 0; s < kNumDyadStates; ++s) EXPECT_EQ(1.0, weights[s]) << kStateCases[s].name;
}

}  // namespace
