#ifndef KORVANE_GOF_SIGNEDSKELETON_H
#define KORVANE_GOF_SIGNEDSKELETON_H

#include <cstdint>
#include <vector>

#include "gof/SignedAdjacency.h"

namespace korvane {
namespace gof {

// The non-empty dyads of a network: every unordered pair {a, b}, a < b,
// with a tie in either direction, with the sign of each of its two ties (0
// for an absent one). These are the edges of the undirected skeleton.
struct SkeletonEdge {
    std::uint32_t a;
    std::uint32_t b;
    std::int8_t signAToB;
    std::int8_t signBToA;
};

// The sign of a skeleton edge as the undirected statistics take it: +1
// when every tie of the dyad is positive, -1 when every one is negative, 0
// for a mixed dyad (one tie of each sign), which no signed triangle and no
// shared partner counts.
inline int skeletonSign(const SkeletonEdge& edge) {
    const int sum = edge.signAToB + edge.signBToA;
    if (edge.signAToB != 0 && edge.signBToA != 0 && sum == 0) return 0;
    return sum > 0 ? 1 : -1;
}

// The edges in increasing order of (a, b). O(N + ties): each vertex marks
// the ties it sends, then reads the ties it receives against the marks.
std::vector<SkeletonEdge> signedSkeleton(const SignedAdjacency& graph);

// The dyad census by sign. The six counts add up to N (N - 1) / 2.
struct DyadCensus {
    std::uint64_t empty = 0;
    std::uint64_t positiveOnly = 0;  // one positive tie, none back
    std::uint64_t negativeOnly = 0;  // one negative tie, none back
    std::uint64_t mutualPositive = 0;
    std::uint64_t mutualNegative = 0;
    std::uint64_t mixed = 0;  // a positive tie one way, a negative one back
};

DyadCensus dyadCensus(std::uint32_t numOfVertices, const std::vector<SkeletonEdge>& skeleton);

}  // namespace gof
}  // namespace korvane

#endif
