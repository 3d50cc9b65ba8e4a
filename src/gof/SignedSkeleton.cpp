#include "gof/SignedSkeleton.h"

namespace korvane {
namespace gof {

std::vector<SkeletonEdge> signedSkeleton(const SignedAdjacency& graph) {
    const std::uint32_t n = graph.numOfVertices;
    // mark[w] is the sign of the tie v -> w plus 2 while v is at work (0 for
    // none): no clearing between vertices beyond the ties just marked.
    std::vector<std::int8_t> mark(n, 0);
    std::vector<SkeletonEdge> edges;
    edges.reserve(graph.outNeighbour.size());
    for (std::uint32_t v = 0; v < n; ++v) {
        const std::uint64_t outBegin = graph.outStart[v], outEnd = graph.outStart[v + 1];
        const std::uint64_t inBegin = graph.inStart[v], inEnd = graph.inStart[v + 1];
        for (std::uint64_t e = outBegin; e < outEnd; ++e)
            mark[graph.outNeighbour[e]] = static_cast<std::int8_t>(graph.outSign[e] + 2);
        // Dyads with a later vertex only, so that each is listed once; the
        // tie back is found among v's received ones.
        const std::size_t first = edges.size();
        for (std::uint64_t e = outBegin; e < outEnd; ++e) {
            const std::uint32_t w = graph.outNeighbour[e];
            if (w > v) edges.push_back({v, w, graph.outSign[e], 0});
        }
        // Dyads whose only tie is received by v from a later vertex.
        for (std::uint64_t e = inBegin; e < inEnd; ++e) {
            const std::uint32_t w = graph.inNeighbour[e];
            if (w < v || mark[w] != 0) continue;
            edges.push_back({v, w, 0, graph.inSign[e]});
        }
        // Ties back of the dyads with a tie both ways: a second pass over the
        // received ties with the sent ones marked.
        for (std::uint64_t e = outBegin; e < outEnd; ++e) mark[graph.outNeighbour[e]] = 0;
        for (std::uint64_t e = inBegin; e < inEnd; ++e)
            mark[graph.inNeighbour[e]] = static_cast<std::int8_t>(graph.inSign[e] + 2);
        for (std::size_t i = first; i < edges.size(); ++i)
            if (edges[i].signAToB != 0 && mark[edges[i].b] != 0)
                edges[i].signBToA = static_cast<std::int8_t>(mark[edges[i].b] - 2);
        for (std::uint64_t e = inBegin; e < inEnd; ++e) mark[graph.inNeighbour[e]] = 0;
    }
    // Sorted by (a, b): the edges of each a are in the order of its rows;
    // order them by b with a counting pass over the whole list.
    std::vector<std::uint64_t> start(static_cast<std::size_t>(n) + 1, 0);
    for (const SkeletonEdge& edge : edges) ++start[edge.b + 1u];
    for (std::size_t v = 0; v < n; ++v) start[v + 1] += start[v];
    std::vector<SkeletonEdge> byB(edges.size());
    for (const SkeletonEdge& edge : edges) byB[start[edge.b]++] = edge;
    start.assign(static_cast<std::size_t>(n) + 1, 0);
    for (const SkeletonEdge& edge : byB) ++start[edge.a + 1u];
    for (std::size_t v = 0; v < n; ++v) start[v + 1] += start[v];
    for (const SkeletonEdge& edge : byB) edges[start[edge.a]++] = edge;  // stable: b order kept
    return edges;
}

DyadCensus dyadCensus(std::uint32_t numOfVertices, const std::vector<SkeletonEdge>& skeleton) {
    DyadCensus census;
    const std::uint64_t n = numOfVertices;
    const std::uint64_t pairs = n < 2 ? 0 : n * (n - 1) / 2;
    for (const SkeletonEdge& edge : skeleton) {
        const int x = edge.signAToB, y = edge.signBToA;
        if (x == 0 || y == 0) {
            ++(x + y > 0 ? census.positiveOnly : census.negativeOnly);
        } else if (x == y) {
            ++(x > 0 ? census.mutualPositive : census.mutualNegative);
        } else {
            ++census.mixed;
        }
    }
    census.empty = pairs - skeleton.size();
    return census;
}

}  // namespace gof
}  // namespace korvane
