#ifndef KORVANE_MODEL_SIGNED_SIGNEDDEGREESTATISTICS_H
#define KORVANE_MODEL_SIGNED_SIGNEDDEGREESTATISTICS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/signed/SignedNetworkReader.h"

namespace korvane {

// What the excess-trust model keeps of a network: the sufficient statistics
// that loading a network file gives (readSignedDegreeStatistics), formed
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

// How far the reading of a network file got.
struct NetworkFileLoad {
    // The file was opened and its vertex count read: the statistics hold
    // what was read (all of it when loaded), else they are untouched.
    bool started = false;
    // The network can be used: the file was read whole and has a vertex.
    bool loaded = false;
};

// Reads a signed network file (model/signed/SignedNetworkReader.h) into its
// statistics, folding every tie in as it is read; nothing of a tie is kept.
// Says on the console which file it reads, and on standard error (or the
// console) why a file that cannot be opened, is a directory, is too large
// for memory or cannot be read cannot be used.
NetworkFileLoad readSignedDegreeStatistics(const char* dataFile, int fileFormat, const char* delim,
                                           SignedDegreeStatistics& statistics);

// The statistics of a network of N vertices whose ties are given in the
// order a network file would hold them (mutual set on the later tie of
// every pair with one tie each way of the same sign), as reading that file
// would give them.
SignedDegreeStatistics statisticsOfTies(uint32_t numOfVertices, const NetworkTie* ties,
                                        size_t count);

}  // namespace korvane

#endif
