#ifndef KORVANE_GOF_SIGNEDADJACENCY_H
#define KORVANE_GOF_SIGNEDADJACENCY_H

#include <cstdint>
#include <vector>

#include "gof/SignedTies.h"

namespace korvane {
namespace gof {

// The ties sent and received by every vertex, in compressed rows (O(N +
// ties) memory): the ties sent by v are outNeighbour/outSign over
// [outStart[v], outStart[v + 1]), the ties received likewise with in.
struct SignedAdjacency {
    std::uint32_t numOfVertices = 0;
    std::vector<std::uint64_t> outStart, inStart;
    std::vector<std::uint32_t> outNeighbour, inNeighbour;
    std::vector<std::int8_t> outSign, inSign;
};

// Built by counting sort: O(N + ties). The ties must hold no repeated
// (sender, receiver) pair and no self-tie (readSignedTies leaves them out).
SignedAdjacency buildAdjacency(const SignedTies& network);

}  // namespace gof
}  // namespace korvane

#endif
