/*
 * Builds the grouping by sorting and deduplicating the sums, then looking up each vertex's sum by
 * binary search.
 */
#include "model/signed/DegreeGroups.h"

#include <algorithm>

namespace korvane {

// The sums {2, -1, 2, 0} give values {-1, 0, 2}, counts {1, 1, 2} and groupOfVertex {2, 0, 2, 1}.
DegreeGroups DegreeGroups::of(const DoubleVector& receivedSignSums) {
    DegreeGroups groups;
    groups.values = receivedSignSums;
    std::sort(groups.values.begin(), groups.values.end());
    groups.values.erase(std::unique(groups.values.begin(), groups.values.end()),
                        groups.values.end());
    groups.counts.assign(groups.values.size(), 0.0);
    groups.groupOfVertex.resize(receivedSignSums.size());
    for (size_t i = 0; i < receivedSignSums.size(); ++i) {
        const size_t g = static_cast<size_t>(
            std::lower_bound(groups.values.begin(), groups.values.end(), receivedSignSums[i]) -
            groups.values.begin());
        groups.groupOfVertex[i] = static_cast<uint32_t>(g);
        groups.counts[g] += 1;
    }
    return groups;
}

}  // namespace korvane
