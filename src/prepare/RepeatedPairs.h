#ifndef KORVANE_PREPARE_REPEATEDPAIRS_H
#define KORVANE_PREPARE_REPEATEDPAIRS_H

#include <cstdint>
#include <vector>

#include "prepare/DroppedLines.h"
#include "prepare/GrowingArray.h"
#include "prepare/SignRule.h"

// From the ties as read to the network: one tie per ordered pair, ordered by
// sender and receiver, vertices numbered densely.

namespace korvane::prepare {

// What a repeated ordered pair becomes: the tie of its first line, of its
// last line, or the sign of the sum of its lines' values.
enum class RepeatPolicy { First, Last, Sum };

const char* repeatPolicyName(RepeatPolicy policy);  // "first", "last", "sum"

// A tie as read: label numbers, the line it came from, and its value (the
// sign already, unless repeated pairs are added up).
struct RawTie {
    uint32_t source;
    uint32_t target;
    uint64_t line;
    double value;
};

struct PreparedNetwork {
    // Sorted by (source, target), one per ordered pair, value +1 or -1;
    // vertices are numbered 0..vertexCount()-1.
    GrowingArray<RawTie> ties;
    // The ties of vertex v are ties[rowStart[v], rowStart[v + 1]).
    std::vector<uint64_t> rowStart;
    // Vertex number -> label number.
    std::vector<uint32_t> labelOf;
    // Vertices named only on lines left out: no tie names them, so they are
    // no vertex of the network.
    uint64_t verticesLeftOut = 0;

    uint32_t vertexCount() const { return static_cast<uint32_t>(labelOf.size()); }
};

struct RepeatedPairLines {
    DroppedLines repeated;  // lines of a pair besides the one that stands (or the first, with Sum)
    DroppedLines sumWithoutSign;  // Sum: the first line of each pair whose sum has no sign
};

// Orders the ties by order (output position -> label number, a permutation
// of all labelCount labels), settles repeated pairs by the policy (with Sum,
// rule signs the sums) and numbers the vertices that some tie names densely
// in that order. Linear in ties and labels (a radix sort by sender), but for
// the comparison sort of each sender's ties; works on the ties in place,
// with about 24 bytes a label besides.
PreparedNetwork resolveRepeatedPairs(GrowingArray<RawTie> ties, const std::vector<uint32_t>& order,
                                     RepeatPolicy policy, const SignRule& rule,
                                     RepeatedPairLines& dropped);

}  // namespace korvane::prepare

#endif
