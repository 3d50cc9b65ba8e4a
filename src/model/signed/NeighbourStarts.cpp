/*
 * Turns the class weights of one fit into unnormalised starting rows for a fit with one class more
 * or one fewer, and ranks classes by their weighted mean sum. The functions share a flat row-major
 * layout, group g and class k at g * K + k, and leave their inputs unchanged. Splitting and
 * merging both preserve each group's row total up to rounding.
 */
#include "model/signed/NeighbourStarts.h"

#include <algorithm>
#include <numeric>

namespace korvane {

std::vector<uint32_t> classesBySum(const DegreeGroups& groups, const DoubleVector& tau,
                                   uint32_t K) {
    std::vector<double> weight(K, 0.0), sum(K, 0.0);
    for (size_t g = 0; g < groups.size(); ++g)
        for (uint32_t k = 0; k < K; ++k) {
            const double w = groups.counts[g] * tau[g * K + k];
            weight[k] += w;
            sum[k] += w * groups.values[g];
        }
    std::vector<double> mean(K);
    // A class without weight gets mean 0, since 0/0 would give NaN and break the ordering the sort
    // relies on.
    for (uint32_t k = 0; k < K; ++k) mean[k] = weight[k] > 0 ? sum[k] / weight[k] : 0.0;
    std::vector<uint32_t> order(K);
    std::iota(order.begin(), order.end(), 0u);
    // Stable: classes of equal mean keep their numbers' order.
    std::stable_sort(order.begin(), order.end(),
                     [&mean](uint32_t a, uint32_t b) { return mean[a] < mean[b]; });
    return order;
}

DoubleVector splitClassRows(const DegreeGroups& groups, const DoubleVector& tau, uint32_t K,
                            uint32_t split, double lowShare) {
    const size_t D = groups.size();
    // The median sum of the class: the first group (in ascending sums) by
    // which half of the class's weight is reached.
    double total = 0;
    for (size_t g = 0; g < D; ++g) total += groups.counts[g] * tau[g * K + split];
    size_t median = D == 0 ? 0 : D - 1;
    double seen = 0;
    for (size_t g = 0; g < D; ++g) {
        seen += groups.counts[g] * tau[g * K + split];
        // Group weights 3, 1, 4 total 8, so the scan stops at the second group, where seen reaches
        // 4.
        if (seen >= total / 2) {
            median = g;
            break;
        }
    }
    const uint32_t wider = K + 1;
    DoubleVector rows(D * wider, 0.0);
    for (size_t g = 0; g < D; ++g) {
        for (uint32_t k = 0; k < K; ++k) rows[g * wider + k] = tau[g * K + k];
        const double weight = tau[g * K + split];
        // With lowShare 0.8, a weight of 0.5 at or below the median splits into 0.4 kept and 0.1
        // moved; above it, 0.1 and 0.4.
        const double kept = g <= median ? lowShare : 1 - lowShare;
        rows[g * wider + split] = weight * kept;
        rows[g * wider + K] = weight * (1 - kept);
    }
    return rows;
}

DoubleVector mergeClassRows(const DoubleVector& tau, uint32_t K, uint32_t first, uint32_t second) {
    const uint32_t kept = std::min(first, second), gone = std::max(first, second);
    const size_t D = K == 0 ? 0 : tau.size() / K;
    const uint32_t narrower = K - 1;
    DoubleVector rows(D * narrower, 0.0);
    for (size_t g = 0; g < D; ++g) {
        uint32_t to = 0;
        for (uint32_t k = 0; k < K; ++k) {
            // Skipping the removed column shifts later classes down by one: for K = 4, merging 2
            // and 0 yields columns 0+2, 1, 3.
            if (k == gone) continue;
            rows[g * narrower + to] = tau[g * K + k] + (k == kept ? tau[g * K + gone] : 0.0);
            ++to;
        }
    }
    return rows;
}

}  // namespace korvane
