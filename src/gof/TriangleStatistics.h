#ifndef KORVANE_GOF_TRIANGLESTATISTICS_H
#define KORVANE_GOF_TRIANGLESTATISTICS_H

#include <cstdint>
#include <vector>

#include "gof/Histogram.h"
#include "gof/SignedSkeleton.h"

namespace korvane {
namespace gof {

// The statistics of the closed triples of the undirected skeleton (three
// vertices, each pair a non-empty dyad).
struct TriangleStatistics {
    // Signed triangles: the triangles none of whose dyads is mixed, by
    // their number of negative edges (0: +++, 1: ++-, 2: +--, 3: ---).
    std::uint64_t signedTriangles[4] = {0, 0, 0, 0};
    // The directed signed triads: every choice of one directed tie from
    // each dyad of a triangle (a dyad with ties both ways gives two). A
    // triad is consistent with balance when the product of its three signs
    // is positive, and with status when the order it implies is not
    // circular: a positive tie a -> b puts b above a, a negative one puts b
    // below a, and three such relations around the triangle in the same
    // direction contradict each other.
    std::uint64_t triads = 0;
    std::uint64_t balancedTriads = 0;
    std::uint64_t statusConsistentTriads = 0;
    // Edgewise shared partners: for every positive (negative) skeleton
    // edge {a, b}, the vertices c with both {a, c} and {b, c} positive
    // (shared friends) or both negative (shared enemies); the distributions
    // over the edges.
    Histogram sharedFriendsOfPositive, sharedEnemiesOfPositive;
    Histogram sharedFriendsOfNegative, sharedEnemiesOfNegative;
};

// Each triangle is found once, from its vertex of lowest (degree, index),
// walking the skeleton edges directed towards higher rank: O(skeleton
// edges x largest degree) time at worst (O(edges^1.5) on any network),
// O(N + edges) memory.
TriangleStatistics triangleStatistics(std::uint32_t numOfVertices,
                                      const std::vector<SkeletonEdge>& skeleton);

// The balance ratio: the share of the signed triangles that are balanced
// (+++ and +--); NaN without signed triangles.
double balanceRatio(const TriangleStatistics& statistics);

}  // namespace gof
}  // namespace korvane

#endif
