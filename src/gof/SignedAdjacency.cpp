/*
 * Groups the ties by sender and again by receiver with the same counting sort. Ties within a row
 * keep the order of the input.
 */
#include "gof/SignedAdjacency.h"

namespace korvane {
namespace gof {

namespace {

void fillRows(std::uint32_t n, const std::vector<Tie>& ties, bool bySender,
              std::vector<std::uint64_t>& start, std::vector<std::uint32_t>& neighbour,
              std::vector<std::int8_t>& sign) {
    start.assign(static_cast<std::size_t>(n) + 1, 0);
    // Degrees are counted one place to the right, so the running sum leaves each row's start at
    // its own index: 2, 0 and 1 ties give 0, 2, 2, 3.
    for (const Tie& tie : ties) ++start[(bySender ? tie.from : tie.to) + 1u];
    for (std::size_t v = 0; v < n; ++v) start[v + 1] += start[v];
    neighbour.resize(ties.size());
    sign.resize(ties.size());
    // Write positions advance in a copy, since start must keep the row bounds.
    std::vector<std::uint64_t> next(start.begin(), start.end() - 1);
    for (const Tie& tie : ties) {
        const std::uint64_t at = next[bySender ? tie.from : tie.to]++;
        neighbour[at] = bySender ? tie.to : tie.from;
        sign[at] = static_cast<std::int8_t>(tie.sign);
    }
}

}  // namespace

SignedAdjacency buildAdjacency(const SignedTies& network) {
    SignedAdjacency graph;
    graph.numOfVertices = network.numOfVertices;
    fillRows(network.numOfVertices, network.ties, true, graph.outStart, graph.outNeighbour,
             graph.outSign);
    fillRows(network.numOfVertices, network.ties, false, graph.inStart, graph.inNeighbour,
             graph.inSign);
    return graph;
}

}  // namespace gof
}  // namespace korvane
