#include "var/GroupedRefit.h"

#include <algorithm>
#include <numeric>

#include "model/signed/DegreeGroups.h"
#include "model/signed/GroupedExcessTrustModel.h"

namespace korvane {

TrueThresholds trueClassThresholds(const DegreeGroups& groups, const UnsignedIntVector& Z,
                                   uint32_t K) {
    std::vector<double> sizes(K, 0), sums(K, 0);
    for (uint32_t i = 0; i < groups.numOfVertices(); ++i) {
        sizes[Z[i]] += 1;
        sums[Z[i]] += groups.values[groups.groupOfVertex[i]];
    }
    TrueThresholds result;
    result.order.resize(K);
    std::iota(result.order.begin(), result.order.end(), 0u);
    std::stable_sort(result.order.begin(), result.order.end(), [&](uint32_t a, uint32_t b) {
        if ((sizes[a] > 0) != (sizes[b] > 0)) return sizes[a] > 0;
        return sizes[a] > 0 && sums[a] / sizes[a] < sums[b] / sizes[b];
    });
    // Cut p falls where the vertices of the first p + 1 intervals come
    // nearest to the true sizes of their classes: a group goes before the
    // cut while at least half of it lies below the target.
    double target = 0, below = 0;
    size_t g = 0;
    for (uint32_t p = 0; p + 1 < K; ++p) {
        target += sizes[result.order[p]];
        while (g < groups.size() && below + groups.counts[g] / 2 <= target)
            below += groups.counts[g++];
        result.cuts.push_back(g);
    }
    return result;
}

DoubleVector trueThresholdRows(const DegreeGroups& groups, const UnsignedIntVector& Z, uint32_t K) {
    const TrueThresholds thresholds = trueClassThresholds(groups, Z, K);
    const size_t D = groups.size();
    const DoubleVector ordered = thresholdRows(D, K, thresholds.cuts, kTrueThresholdWeight);
    DoubleVector rows(D * K);
    for (size_t g = 0; g < D; ++g)
        for (uint32_t p = 0; p < K; ++p) rows[g * K + thresholds.order[p]] = ordered[g * K + p];
    return rows;
}

FitOutcome refitOverGroups(MMExcessTrustModel& refit, const UnsignedIntVector& Z,
                           const GroupedFitSettings& settings, CompactGroupedRefit* compact) {
    // The per-vertex rows that setModel made are not used: tau is formed
    // from the groups' rows at the end. Freed first, they do not add to the
    // fit's memory on large samples.
    refit.releaseVertexRows();
    const DegreeGroups groups = DegreeGroups::of(refit.excessTrustDegrees);
    const NetworkSignCounts counts{refit.negDensity, refit.negReciprocity, refit.posReciprocity};
    const uint32_t K = static_cast<uint32_t>(refit.getNumOfClasses());
    GroupedExcessTrustModel fit(groups, counts, K, refit.getMinTau(), refit.getMinAlpha());
    const GroupedRunOutcome run = fitFromStart(fit, trueThresholdRows(groups, Z, K), settings);

    const GroupedExcessTrustModel::Parameters& p = fit.parameters();
    refit.alpha = p.alpha;
    refit.excessTrustTheta = p.theta;
    refit.negDenTheta = p.negDen;
    refit.negRecTheta = p.negRec;
    refit.posRecTheta = p.posRec;
    const DoubleVector& rows = fit.tau();
    if (compact != nullptr) {
        compact->bound = fit.bound();
        compact->classCounts.assign(K, DoubleVector(K, 0.0));
        for (uint32_t i = 0; i < groups.numOfVertices(); ++i) {
            const size_t g = groups.groupOfVertex[i];
            DoubleVector& ofClass = compact->classCounts[Z[i]];
            for (uint32_t k = 0; k < K; ++k) ofClass[k] += rows[g * K + k];
        }
    } else {
        refit.tau.assign(groups.numOfVertices(), DoubleVector(K));
        for (uint32_t i = 0; i < groups.numOfVertices(); ++i) {
            const size_t g = groups.groupOfVertex[i];
            std::copy(rows.begin() + g * K, rows.begin() + (g + 1) * K, refit.tau[i].begin());
        }
    }

    FitOutcome outcome;
    outcome.ending = groupedFitEnding(run.ended);
    outcome.tested = true;
    outcome.iterations = static_cast<int>(run.iterations);
    outcome.relativeBoundChange = run.lastRelativeChange;
    return outcome;
}

}  // namespace korvane
