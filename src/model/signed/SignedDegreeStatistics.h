#ifndef KORVANE_MODEL_SIGNED_SIGNEDDEGREESTATISTICS_H
#define KORVANE_MODEL_SIGNED_SIGNEDDEGREESTATISTICS_H

#include <cstdint>
#include <vector>

namespace korvane {

// What the excess-trust model keeps of a network: the sufficient statistics
// that loading a network file gives (MMExcessTrustModel::setData), formed
// instead where the ties are made, so that a network drawn in memory need
// not be read back from its file. Degrees and counts are whole numbers, so
// they are the same whichever way they were summed.
struct SignedDegreeStatistics {
    uint32_t numOfVertices = 0;
    uint32_t numOfEdges = 0;
    std::vector<double> excessTrustDegrees;  // per vertex, the sum of the signs received
    double negDensity = 0;                   // negative ties
    double negReciprocity = 0;               // pairs with a negative tie each way
    double posReciprocity = 0;               // pairs with a positive tie each way
    uint32_t bothSignReceivers = 0;          // vertices that receive ties of both signs

    // Bytes held per vertex.
    static constexpr size_t kBytesPerVertex = sizeof(double);
};

}  // namespace korvane

#endif
