#ifndef KORVANE_GOF_NETWORKSTATISTICS_H
#define KORVANE_GOF_NETWORKSTATISTICS_H

#include <string>
#include <vector>

#include "gof/Histogram.h"
#include "gof/SignedTies.h"

// Every goodness-of-fit statistic of one network, by name, in the order the
// table and the chart show them: numbers first, then distributions.

namespace korvane {
namespace gof {

struct ScalarStatistic {
    std::string name;
    double value;
};

struct DistributionStatistic {
    std::string name;
    std::string unit;  // what is counted: "vertices" or "ties"
    Histogram histogram;
};

struct NetworkStatistics {
    std::vector<ScalarStatistic> scalars;
    std::vector<DistributionStatistic> distributions;
};

// The names of the scalars and of the distributions, in their order.
const std::vector<std::string>& scalarStatisticNames();
const std::vector<std::string>& distributionStatisticNames();

// O(N + ties) for the degrees and the dyad census, O(skeleton edges x
// largest degree) for the triangles, triads and shared partners.
NetworkStatistics networkStatistics(const SignedTies& network);

}  // namespace gof
}  // namespace korvane

#endif
