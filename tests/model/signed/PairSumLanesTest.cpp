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
    // (up to 8), a single pair, and widths of two and four lanes.
    const LaneCase cases[] = {{2, 1}, {2, 3}, {3, 2}, {257, 1}, {257, 5},
                              {300, 8}, {301, 9}, {123, 12}};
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
            expectedNorm[lane] = korvane::carryOverSum(tau.data(), c.N, c.K, deltas[lane],
                                                       degrees.data(), thetas[lane].data(),
                                                       &expectedDegree[lane], single);

        const DoubleMatrix* deltaOf[korvane::kMaxPairSumLanes];
        const double* thetaOf[korvane::kMaxPairSumLanes];
        for (int lane = 0; lane < korvane::kMaxPairSumLanes; ++lane) {
            deltaOf[lane] = &deltas[lane];
            thetaOf[lane] = thetas[lane].data();
        }
        korvane::PairSumLaneScratch scratch;
        // Streaming stores of the kept products must change nothing either.
        for (bool streaming : {false, true})
            for (int width : {2, 4})
                for (int count = 1; count <= width; ++count) {
                    double norms[korvane::kMaxPairSumLanes] = {};
                    double degreeTerms[korvane::kMaxPairSumLanes] = {};
                    korvane::carryOverSumLanes(tau.data(), c.N, c.K, width, count, deltaOf,
                                               thetaOf, degrees.data(), norms, degreeTerms,
                                               scratch, streaming);
                    for (int lane = 0; lane < count; ++lane) {
                        EXPECT_EQ(expectedNorm[lane], norms[lane])
                            << "N " << c.N << " K " << c.K << " width " << width << " count "
                            << count << " lane " << lane << " streaming " << streaming;
                        EXPECT_EQ(expectedDegree[lane], degreeTerms[lane])
                            << "N " << c.N << " K " << c.K << " width " << width << " count "
                            << count << " lane " << lane << " streaming " << streaming;
                    }
                }
    }
}

TEST(PairSumLanesTest, LaneCountFollowsTheSizeAndTheMemoryBudget) {
    // Tiny networks are summed candidate by candidate.
    EXPECT_EQ(1, korvane::pairSumLanes(18, 2));
    EXPECT_EQ(1, korvane::pairSumLanes(1, 5));
    // A network of Epinions' size gets lanes.
    EXPECT_GE(korvane::pairSumLanes(131580, 5), 2);
    // A million vertices with 16 classes would keep 480 MB of products in
    // four lanes: the count drops so that they stay within the budget.
    const int lanes = korvane::pairSumLanes(1000000, 16);
    EXPECT_LE(lanes * 15.0 * 999999 * sizeof(double), 256.0 * 1024 * 1024);
}

}  // namespace
