/*
 * Gathers the statistics of one network into two named lists, numbers and histograms.
 * networkStatistics builds the adjacency once, takes the degrees and the skeleton of non-empty
 * dyads from it, and passes the skeleton on to the dyad census and the triangle statistics. Names
 * and results are joined by position alone, so the name lists and the arrays in networkStatistics
 * must change together.
 */
#include "gof/NetworkStatistics.h"

#include "gof/DegreeStatistics.h"
#include "gof/SignedAdjacency.h"
#include "gof/SignedSkeleton.h"
#include "gof/TriangleStatistics.h"

namespace korvane {
namespace gof {

const std::vector<std::string>& scalarStatisticNames() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> names = {
        "ties_positive",         "ties_negative",
        "dyads_empty",           "dyads_positive_only",
        "dyads_negative_only",   "dyads_mutual_positive",
        "dyads_mutual_negative", "dyads_mixed",
        "triangles_ppp",         "triangles_ppn",
        "triangles_pnn",         "triangles_nnn",
        "balance_ratio",         "triads",
        "triads_balanced",       "triads_status",
    };
    return names;
}

const std::vector<std::string>& distributionStatisticNames() {
    static const std::vector<std::string> names = {
        "positive_in_degree",      "positive_out_degree",     "negative_in_degree",
        "negative_out_degree",     "received_sign_sum",       "shared_friends_positive",
        "shared_enemies_positive", "shared_friends_negative", "shared_enemies_negative",
    };
    return names;
}

NetworkStatistics networkStatistics(const SignedTies& network) {
    const SignedAdjacency graph = buildAdjacency(network);
    double positive = 0, negative = 0;
    for (const Tie& tie : network.ties) (tie.sign > 0 ? positive : negative) += 1;
    DegreeDistributions degrees = degreeDistributions(graph);
    const std::vector<SkeletonEdge> skeleton = signedSkeleton(graph);
    const DyadCensus census = dyadCensus(network.numOfVertices, skeleton);
    TriangleStatistics triangles = triangleStatistics(network.numOfVertices, skeleton);

    auto d = [](std::uint64_t x) { return static_cast<double>(x); };
    // In the order of scalarStatisticNames. The loop below runs over the length of this list, so
    // an entry without a name would read past the end of the names.
    const std::vector<double> values = {
        positive,
        negative,
        d(census.empty),
        d(census.positiveOnly),
        d(census.negativeOnly),
        d(census.mutualPositive),
        d(census.mutualNegative),
        d(census.mixed),
        d(triangles.signedTriangles[0]),
        d(triangles.signedTriangles[1]),
        d(triangles.signedTriangles[2]),
        d(triangles.signedTriangles[3]),
        balanceRatio(triangles),
        d(triangles.triads),
        d(triangles.balancedTriads),
        d(triangles.statusConsistentTriads),
    };
    NetworkStatistics statistics;
    const std::vector<std::string>& scalarNames = scalarStatisticNames();
    for (std::size_t i = 0; i < values.size(); ++i)
        statistics.scalars.push_back({scalarNames[i], values[i]});
    // Pointers into the two local results, in the order of distributionStatisticNames, let one
    // loop move the histograms out; degrees and triangles must not be read for them afterwards.
    Histogram* histograms[] = {&degrees.positiveIn,
                               &degrees.positiveOut,
                               &degrees.negativeIn,
                               &degrees.negativeOut,
                               &degrees.receivedSignSum,
                               &triangles.sharedFriendsOfPositive,
                               &triangles.sharedEnemiesOfPositive,
                               &triangles.sharedFriendsOfNegative,
                               &triangles.sharedEnemiesOfNegative};
    const std::vector<std::string>& distributionNames = distributionStatisticNames();
    // The first five histograms count vertices, the other four ties: a distribution inserted among
    // the first five must raise the 5.
    for (std::size_t i = 0; i < distributionNames.size(); ++i)
        statistics.distributions.push_back(
            {distributionNames[i], i < 5 ? "vertices" : "ties", std::move(*histograms[i])});
    return statistics;
}

}  // namespace gof
}  // namespace korvane
