#ifndef KORVANE_MODEL_SIGNED_THRESHOLDSEARCH_H
#define KORVANE_MODEL_SIGNED_THRESHOLDSEARCH_H

#include <cstddef>
#include <vector>

#include "model/signed/GroupedExcessTrustModel.h"
#include "model/signed/GroupedStarts.h"

namespace korvane {

// In the best fits seen, the most probable class of a vertex is a threshold
// function of its received-sign sum. For K = 2 and 3 the partitions of the
// ascending distinct sums at the cut points of a coarse grid are few enough
// to try all: each is scored by the bound after one M-step from its hard
// rows (every vertex in its interval's class, the floors aside), and the best
// ones become starts.
struct ThresholdSearchResult {
    std::vector<ThresholdCuts> best;  // best first
    size_t scored = 0;                // partitions tried
    size_t gridPoints = 0;            // cut points of the grid
    double bestScore = 0;
};

// The grid holds at most gridPoints cut points, spread evenly over the gaps
// between the distinct sums (all of them when there are fewer); keep is how
// many partitions to return. Leaves the model at its last start. Nothing is
// searched for K < 2 or K > 3, or with a single distinct sum.
ThresholdSearchResult searchThresholds(GroupedExcessTrustModel& model, size_t gridPoints,
                                       size_t keep);

}  // namespace korvane

#endif
