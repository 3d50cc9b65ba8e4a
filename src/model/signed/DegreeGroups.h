#ifndef KORVANE_MODEL_SIGNED_DEGREEGROUPS_H
#define KORVANE_MODEL_SIGNED_DEGREEGROUPS_H

#include <cstdint>
#include <vector>

#include "model/DataTypes.h"

namespace korvane {

// The vertices of a network grouped by their received-sign sum, the only
// per-vertex statistic of the excess-trust model: vertices with the same sum
// and the same row of tau keep the same row through every E-step and
// M-step, so a fit can hold one row per distinct sum. Real networks have a
// few hundred distinct sums for a hundred thousand vertices.
struct DegreeGroups {
    DoubleVector values;                  // the distinct sums, ascending
    DoubleVector counts;                  // vertices holding each sum (whole numbers)
    std::vector<uint32_t> groupOfVertex;  // the index into values of every vertex

    size_t size() const { return values.size(); }
    uint32_t numOfVertices() const { return static_cast<uint32_t>(groupOfVertex.size()); }

    // Groups the sums of N vertices, in O(N log N).
    static DegreeGroups of(const DoubleVector& receivedSignSums);
};

// The three network-wide counts of the model: negative ties, mutual negative
// pairs and mutual positive pairs.
struct NetworkSignCounts {
    double negDensity = 0;
    double negReciprocity = 0;
    double posReciprocity = 0;
};

}  // namespace korvane

#endif
