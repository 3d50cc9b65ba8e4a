/*
 * Turns the parameters of a fitted model into tie shares for ordered class pairs, and those into a
 * table. blockShares asks stableDyadProbabilities for the state probabilities of one class pair at
 * a time and adds up the states in which the tie a -> b is positive, negative or answered. The
 * class proportions play no part, since the shares are conditional on the two classes.
 */
#include "summary/BlockShares.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace korvane {

DyadStateProbabilities stableDyadProbabilities(double thetaA, double thetaB,
                                               const DyadParameters& parameters) {
    // A state's potential is the dot product of its statistics with
    // (thetaA, thetaB, negDen, negRec, posRec).
    const double weights[kNumDyadStatistics] = {thetaA, thetaB, parameters.negDen,
                                                parameters.negRec, parameters.posRec};
    DyadStateProbabilities potentials;
    for (int s = 0; s < kNumDyadStates; ++s) {
        double potential = 0.0;
        // Zero statistics are skipped because 0 times an infinite weight is NaN, which would spoil
        // states that do not use that weight.
        for (int statistic = 0; statistic < kNumDyadStatistics; ++statistic)
            if (dyadStatistic(statistic, s) != 0)
                potential += dyadStatistic(statistic, s) * weights[statistic];
        potentials[s] = potential;
    }
    // With a finite maximum the largest exponent becomes 0, so the sum is at least 1. Potentials
    // of 800 and 801 would both overflow exp, but shifted they give about 0.37 and 1, hence shares
    // of 0.27 and 0.73 if no other state counts.
    const double largest = *std::max_element(potentials.begin(), potentials.end());
    double sum = 0.0;
    for (double& p : potentials) {
        p = std::exp(p - largest);
        sum += p;
    }
    for (double& p : potentials) p /= sum;
    return potentials;
}

std::vector<std::vector<BlockShares>> blockShares(const ModelParameters& parameters) {
    const size_t k = parameters.excessTrustTheta.size();
    const DyadParameters network{parameters.negDenTheta, parameters.negRecTheta,
                                 parameters.posRecTheta};
    std::vector<std::vector<BlockShares>> shares(k, std::vector<BlockShares>(k));
    for (size_t from = 0; from < k; ++from)
        for (size_t to = 0; to < k; ++to) {
            const DyadStateProbabilities p = stableDyadProbabilities(
                parameters.excessTrustTheta[from], parameters.excessTrustTheta[to], network);
            double tie = 0.0, both = 0.0;
            BlockShares& cell = shares[from][to];
            for (int s = 0; s < kNumDyadStates; ++s) {
                const DyadState& state = kDyadStates[s];
                if (state.tieAToB > 0) cell.positive += p[s];
                if (state.tieAToB < 0) cell.negative += p[s];
                if (state.tieAToB != 0) tie += p[s];
                if (state.tieAToB != 0 && state.tieBToA != 0) both += p[s];
            }
            // A NaN tie also fails this comparison, so it ends as NaN like a tie of 0. With tie
            // 0.4 and both 0.1 the cell holds 0.25.
            cell.reciprocated = tie > 0.0 ? both / tie : std::numeric_limits<double>::quiet_NaN();
        }
    return shares;
}

TsvTable blockSharesTable(const std::vector<std::vector<BlockShares>>& shares) {
    TsvTable table({"from_class", "to_class", "positive", "negative", "reciprocated"});
    for (size_t from = 0; from < shares.size(); ++from)
        for (size_t to = 0; to < shares[from].size(); ++to)
            table.addRow({std::to_string(from), std::to_string(to),
                          formatNumber(shares[from][to].positive),
                          formatNumber(shares[from][to].negative),
                          formatNumber(shares[from][to].reciprocated)});
    return table;
}

}  // namespace korvane
