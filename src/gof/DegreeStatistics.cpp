/*
 * Counts each vertex's ties by direction and sign from the compressed rows, then hands each
 * per-vertex vector to histogramOf, which drops the link to the vertex.
 */
#include "gof/DegreeStatistics.h"

namespace korvane {
namespace gof {

DegreeDistributions degreeDistributions(const SignedAdjacency& graph) {
    const std::size_t n = graph.numOfVertices;
    std::vector<std::int64_t> posIn(n, 0), posOut(n, 0), negIn(n, 0), negOut(n, 0), sum(n, 0);
    for (std::size_t v = 0; v < n; ++v) {
        for (std::uint64_t e = graph.outStart[v]; e < graph.outStart[v + 1]; ++e)
            ++(graph.outSign[e] > 0 ? posOut[v] : negOut[v]);
        for (std::uint64_t e = graph.inStart[v]; e < graph.inStart[v + 1]; ++e)
            ++(graph.inSign[e] > 0 ? posIn[v] : negIn[v]);
        // 2 positive and 5 negative ties received give -3. It is formed here because the moves
        // below hand the counts away.
        sum[v] = posIn[v] - negIn[v];
    }
    DegreeDistributions d;
    d.positiveIn = histogramOf(std::move(posIn));
    d.positiveOut = histogramOf(std::move(posOut));
    d.negativeIn = histogramOf(std::move(negIn));
    d.negativeOut = histogramOf(std::move(negOut));
    d.receivedSignSum = histogramOf(std::move(sum));
    return d;
}

}  // namespace gof
}  // namespace korvane
