/*
 * Computes the expected tie and dyad counts of a fitted model over ordered pairs of classes. For
 * each pair expectedCounts takes the state probabilities from stableStateProbabilities, weights
 * them by the number of vertex pairs and sorts the dyads into kinds with dyadKind.
 */
#include "gof/ModelExpectation.h"

#include <algorithm>
#include <cmath>

namespace korvane {
namespace gof {

DyadStateProbabilities stableStateProbabilities(double thetaA, double thetaB,
                                                const DyadParameters& network) {
    const double weights[kNumDyadStatistics] = {thetaA, thetaB, network.negDen, network.negRec,
                                                network.posRec};
    DyadStateProbabilities p;
    for (int s = 0; s < kNumDyadStates; ++s) {
        double potential = 0;
        for (int statistic = 0; statistic < kNumDyadStatistics; ++statistic)
            if (dyadStatistic(statistic, s) != 0)
                potential += dyadStatistic(statistic, s) * weights[statistic];
        p[s] = potential;
    }
    // With finite potentials the top exponent becomes 0, so exp gives at most 1 and the sum is at
    // least 1: no overflow, no division by zero. Potentials 1000 and 998 become 1 and about 0.135.
    const double largest = *std::max_element(p.begin(), p.end());
    double sum = 0;
    for (double& x : p) sum += (x = std::exp(x - largest));
    for (double& x : p) x /= sum;
    return p;
}

int dyadKind(int state) {
    const int x = kDyadStates[state].tieAToB, y = kDyadStates[state].tieBToA;
    if (x == 0 && y == 0) return 0;
    // Exactly one tie is present here, so x + y is its sign.
    if (x == 0 || y == 0) return x + y > 0 ? 1 : 2;
    if (x == y) return x > 0 ? 3 : 4;
    return 5;
}

ExpectedCounts expectedCounts(const FittedParameters& model,
                              const std::vector<std::uint64_t>& classSizes) {
    ExpectedCounts expected;
    const std::size_t k = std::min(model.theta.size(), classSizes.size());
    for (std::size_t i = 0; i < k; ++i)
        for (std::size_t j = 0; j < k; ++j) {
            const double ni = static_cast<double>(classSizes[i]);
            const double nj = static_cast<double>(classSizes[j]);
            // Ordered pairs (a, b), a in class i, b in class j, a != b.
            const double ordered = i == j ? ni * (ni - 1) : ni * nj;
            const DyadStateProbabilities p =
                stableStateProbabilities(model.theta[i], model.theta[j], model.network);
            // Only the tie from a to b is read: the tie back is counted when the pair comes up
            // with its ends swapped. Classes of 3 and 2 vertices give 6 + 6 + 6 + 2 = 20 ordered
            // pairs.
            for (int s = 0; s < kNumDyadStates; ++s) {
                const int tie = kDyadStates[s].tieAToB;
                if (tie > 0) expected.positiveTies += ordered * p[s];
                if (tie < 0) expected.negativeTies += ordered * p[s];
                // Every unordered pair is two ordered ones.
                expected.dyads[dyadKind(s)] += ordered * p[s] / 2;
            }
        }
    return expected;
}

}  // namespace gof
}  // namespace korvane
