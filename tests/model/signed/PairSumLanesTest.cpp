// The lane pass that evaluates several objective candidates at once must give
// every candidate exactly the sums of the one-candidate pass.

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "model/DataTypes.h"
#include "model/signed/PairSumLanes.h"
#include "model/signed/PairSums.h"

namespace {

using korvane::DoubleMatrix;
using korvane::DoubleVector;

struct LaneCase {
    uint32_t N;
    uint32_t K;
};

TEST(PairSumLanesTest, EveryLaneEqualsTheOneCandidateSumToTheLastBit) {
    // Class counts below, at and above the ones with registers of their own
    // (up to 8), a single pair, widths of two and four lanes, and vertex
    // counts around the blocks and chunks in which the running sums are
    // formed again (32 and 6 x 32 pairs): one block exactly, one pair more,
    // whole chunks with and without pairs after them.
    const LaneCase cases[] = {{2, 1},    {2, 3},   {3, 2},    {33, 4},   {34, 6},
                              {123, 12}, {193, 5}, {194, 3},  {257, 1},  {300, 8},
                              {301, 9},  {577, 2}, {1000, 5}, {1000, 11}};
    std::mt19937 rng(71);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const LaneCase& c : cases) {
        std::vector<double> tau(static_cast<size_t>(c.N) * c.K);
        for (uint32_t i = 0; i < c.N; ++i) {
            double sum = 0;
            for (uint32_t k = 0; k < c.K; ++k) sum += tau[i * c.K + k] = 1e-6 + unit(rng);
            for (uint32_t k = 0; k < c.K; ++k) tau[i * c.K + k] /= sum;
        }
        std::vector<double> degrees(c.N);
        for (double& d : degrees) d = std::floor(unit(rng) * 40) - 12;
        // Values over many orders of magnitude, so that any change in the
        // order of additions shows in the last bits.
        std::vector<DoubleMatrix> deltas(korvane::kMaxPairSumLanes,
                                         DoubleMatrix(c.K, DoubleVector(c.K)));
        std::vector<DoubleVector> thetas(korvane::kMaxPairSumLanes, DoubleVector(c.K));
        for (int lane = 0; lane < korvane::kMaxPairSumLanes; ++lane) {
            for (auto& row : deltas[lane])
                for (double& entry : row) entry = std::exp(unit(rng) * 30 - 10);
            for (double& theta : thetas[lane]) theta = unit(rng) * 6 - 3;
        }
        std::vector<double> expectedNorm(korvane::kMaxPairSumLanes);
        std::vector<double> expectedDegree(korvane::kMaxPairSumLanes);
        korvane::PairSumScratch single;
        for (int lane = 0; lane < korvane::kMaxPairSumLanes; ++lane)
            expectedNorm[lane] =
                korvane::carryOverSum(tau.data(), c.N, c.K, deltas[lane], degrees.data(),
                                      thetas[lane].data(), &expectedDegree[lane], single);

        const DoubleMatrix* deltaOf[korvane::kMaxPairSumLanes];
        const double* thetaOf[korvane::kMaxPairSumLanes];
        for (int lane = 0; lane < korvane::kMaxPairSumLanes; ++lane) {
            deltaOf[lane] = &deltas[lane];
            thetaOf[lane] = thetas[lane].data();
        }
        korvane::PairSumLaneScratch scratch;
        for (int width : {2, 4})
            for (int count = 1; count <= width; ++count) {
                double norms[korvane::kMaxPairSumLanes] = {};
                double degreeTerms[korvane::kMaxPairSumLanes] = {};
                korvane::carryOverSumLanes(tau.data(), c.N, c.K, width, count, deltaOf, thetaOf,
                                           degrees.data(), norms, degreeTerms, scratch);
                for (int lane = 0; lane < count; ++lane) {
                    EXPECT_EQ(expectedNorm[lane], norms[lane])
                        << "N " << c.N << " K " << c.K << " width " << width << " count " << count
                        << " lane " << lane;
                    EXPECT_EQ(expectedDegree[lane], degreeTerms[lane])
                        << "N " << c.N << " K " << c.K << " width " << width << " count " << count
                        << " lane " << lane;
                }
            }
    }
}

TEST(PairSumLanesTest, LaneCountFollowsTheSizeAndScratchStaysSmall) {
    // Tiny networks are summed candidate by candidate.
    EXPECT_EQ(1, korvane::pairSumLanes(18, 2));
    EXPECT_EQ(1, korvane::pairSumLanes(1, 5));
    // Networks of Epinions' size and far larger get all the lanes.
    const int lanes = korvane::pairSumLanes(131580, 5);
    EXPECT_GE(lanes, 2);
    EXPECT_EQ(lanes, korvane::pairSumLanes(1000000, 16));
    // The scratch storage of a pass is a small fraction of tau itself, so
    // lanes cost no memory worth counting, whatever the size.
    for (uint32_t K : {2u, 5u, 16u}) {
        const double tauBytes = 1000000.0 * K * sizeof(double);
        EXPECT_LT(korvane::pairSumScratchBytes(1000000, K, lanes), tauBytes / 4) << "K " << K;
        EXPECT_LT(korvane::pairSumScratchBytes(1000000, K, 1), tauBytes / 16) << "K " << K;
    }
}

}  // namespace
