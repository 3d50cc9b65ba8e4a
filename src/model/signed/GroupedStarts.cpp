/*
 * Builds the starting rows of tau for each run of a grouped fit. startForRun() picks a kind of
 * start from the run number; apart from random rows, each kind is a list of cuts that splits the
 * ascending sums into K intervals, which thresholdRows() turns into rows favouring one class per
 * interval. All random numbers come from the run's stream, so the order of draws determines the
 * start.
 */
#include "model/signed/GroupedStarts.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace korvane {

namespace {

constexpr double kLeastWeight = 0.7;
constexpr double kMostWeight = 0.9;

// K - 1 cut points drawn uniformly among the D - 1 gaps between the sums,
// sorted.
ThresholdCuts randomCuts(size_t D, uint32_t K, CounterStream& stream) {
    // With a single group there is no gap, and cuts at D leave it in class 0.
    ThresholdCuts cuts(K - 1, D);
    if (D > 1) {
        const double gaps = static_cast<double>(D - 1);
        // Cuts lie in 1 to D - 1: with D = 5, a draw of 0.6 gives floor(2.4) = 2 and so cut 3. The
        // min guards against a product rounded up to D - 1. Equal cuts are possible and leave a
        // class without an interval.
        for (size_t& cut : cuts)
            cut = 1 + std::min(static_cast<size_t>(std::floor(stream.uniform() * gaps)), D - 2);
    }
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

double drawWeight(CounterStream& stream) {
    return kLeastWeight + (kMostWeight - kLeastWeight) * stream.uniform();
}

GroupedStart thresholdStart(StartKind kind, ThresholdCuts cuts, size_t D, uint32_t K,
                            CounterStream& stream) {
    GroupedStart start;
    start.kind = kind;
    start.cuts = std::move(cuts);
    start.weight = drawWeight(stream);
    start.rows = thresholdRows(D, K, start.cuts, start.weight);
    return start;
}

}  // namespace

const char* startKindName(StartKind kind) {
    switch (kind) {
        case StartKind::RandomRows:
            return "random rows";
        case StartKind::VertexQuantiles:
            return "vertex quantiles";
        case StartKind::ValueQuantiles:
            return "value quantiles";
        case StartKind::RandomThresholds:
            return "random thresholds";
        case StartKind::SearchedThresholds:
            return "searched thresholds";
    }
    return "unknown";
}

// Counts {1, 4, 3} with K = 2 want 4 of 8 vertices below the cut. The second group spans vertices
// 1 to 5, 3 of them below the quantile and 1 above, so it goes below and the cut is 2. Since g and
// seen carry over between quantiles, the cuts ascend, and a large group can make two of them
// equal.
ThresholdCuts vertexQuantileCuts(const DoubleVector& counts, uint32_t K) {
    double total = 0;
    for (double n : counts) total += n;
    ThresholdCuts cuts;
    double seen = 0;
    size_t g = 0;
    for (uint32_t j = 1; j < K; ++j) {
        // The first group after which at least j / K of the vertices are seen.
        const double wanted = total * j / K;
        while (g < counts.size() && seen + counts[g] <= wanted) seen += counts[g++];
        // A group across the quantile goes below it when most of its
        // vertices lie below (or half of them).
        if (g < counts.size() && wanted - seen >= seen + counts[g] - wanted) seen += counts[g++];
        cuts.push_back(g);
    }
    return cuts;
}

ThresholdCuts valueQuantileCuts(size_t D, uint32_t K) {
    ThresholdCuts cuts;
    // Halves round up: D = 10 and K = 4 give cuts 3, 5 and 8.
    for (uint32_t j = 1; j < K; ++j)
        cuts.push_back(static_cast<size_t>(std::llround(static_cast<double>(D) * j / K)));
    return cuts;
}

// Expects at most K - 1 ascending cuts, each the first group of the next interval. With K = 3 and
// weight 0.8, a group in interval 1 gets (0.1, 0.8, 0.1). Equal cuts skip a class: {2, 2} puts
// groups 0 and 1 in class 0 and the rest in class 2.
DoubleVector thresholdRows(size_t D, uint32_t K, const ThresholdCuts& cuts, double weight) {
    DoubleVector rows(D * K, K > 1 ? (1 - weight) / (K - 1) : 1.0);
    size_t interval = 0;
    for (size_t g = 0; g < D; ++g) {
        while (interval < cuts.size() && cuts[interval] <= g) ++interval;
        if (K > 1) rows[g * K + interval] = weight;
    }
    return rows;
}

// Run 1 uses vertex quantiles and run 5 value quantiles, as cycle is 0 and then 1. With three
// searched lists, runs 3, 7 and 11 take one each and run 15 returns to the first; with none, these
// runs fall through to random thresholds.
GroupedStart startForRun(unsigned runNumber, const DoubleVector& counts, uint32_t K,
                         const std::vector<ThresholdCuts>& searched, CounterStream& stream) {
    const size_t D = counts.size();
    const unsigned cycle = runNumber / 4;
    switch (runNumber % 4) {
        case 0: {
            GroupedStart start;
            start.kind = StartKind::RandomRows;
            start.rows.resize(D * K);
            // These rows don't sum to 1; GroupedExcessTrustModel::start() normalises them.
            for (double& entry : start.rows) entry = stream.uniform();
            return start;
        }
        case 1:
            if (cycle % 2 == 0)
                return thresholdStart(StartKind::VertexQuantiles, vertexQuantileCuts(counts, K), D,
                                      K, stream);
            return thresholdStart(StartKind::ValueQuantiles, valueQuantileCuts(D, K), D, K, stream);
        case 3:
            if (!searched.empty())
                return thresholdStart(StartKind::SearchedThresholds,
                                      searched[cycle % searched.size()], D, K, stream);
            break;
        default:
            break;
    }
    // The cuts are drawn before the weight, as arguments are evaluated before the call.
    return thresholdStart(StartKind::RandomThresholds, randomCuts(D, K, stream), D, K, stream);
}

CounterStream runStartStream(uint64_t seed, unsigned runNumber) {
    return CounterStream(seed, runNumber, StreamPurpose::RunStart);
}

std::string describeStart(const GroupedStart& start) {
    std::ostringstream text;
    text << startKindName(start.kind);
    if (start.kind != StartKind::RandomRows)
        text << ", weight " << std::fixed << std::setprecision(4) << start.weight;
    return text.str();
}

}  // namespace korvane
