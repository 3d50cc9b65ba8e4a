#include "prepare/RepeatedPairs.h"

#include <algorithm>

namespace korvane::prepare {

namespace {

const uint32_t kUnused = UINT32_MAX;

// A type of its own rather than a function pointer, so that the sorts
// inline the comparison.
struct BySourceTargetLine {
    bool operator()(const RawTie& a, const RawTie& b) const {
        if (a.source != b.source) return a.source < b.source;
        return a.target != b.target ? a.target < b.target : a.line < b.line;
    }
};

// The short ranges the flag sort leaves, a few ties each mostly.
void insertionSort(RawTie* begin, RawTie* end) {
    const BySourceTargetLine less;
    for (RawTie* i = begin + (begin != end); i < end; ++i) {
        const RawTie tie = *i;
        RawTie* j = i;
        for (; j != begin && less(tie, j[-1]); --j) *j = j[-1];
        *j = tie;
    }
}

// Sorts [begin, end) by source, target and line, in place: American flag
// sort on the source, a byte at a time from the top, each pass moving every
// tie straight into its bucket. Each pass has only 256 places to write at,
// which stay in cache while the ties stream through, where moving each tie
// to its own vertex's place would miss the cache for every tie of a large
// network; the small ranges left (one vertex's ties, mostly) are sorted by
// comparison.
void flagSort(RawTie* begin, RawTie* end, int shift) {
    if (end - begin <= 32) {
        insertionSort(begin, end);
        return;
    }
    if (shift < 0) {
        std::sort(begin, end, BySourceTargetLine());
        return;
    }
    auto digit = [shift](const RawTie& tie) { return (tie.source >> shift) & 0xffu; };
    size_t start[257] = {0};
    for (const RawTie* tie = begin; tie != end; ++tie) ++start[digit(*tie) + 1];
    for (size_t d = 0; d < 256; ++d) start[d + 1] += start[d];
    size_t next[256];
    std::copy(start, start + 256, next);
    for (size_t d = 0; d < 256; ++d) {
        while (next[d] < start[d + 1]) {
            RawTie tie = begin[next[d]];
            for (size_t to = digit(tie); to != d; to = digit(tie))
                std::swap(tie, begin[next[to]++]);
            begin[next[d]++] = tie;
        }
    }
    for (size_t d = 0; d < 256; ++d)
        if (start[d + 1] - start[d] > 1)
            flagSort(begin + start[d], begin + start[d + 1], shift - 8);
}

// Puts the ties in order of source, target and line; returns where each
// source's ties start.
std::vector<uint64_t> sortBySourceAndTarget(GrowingArray<RawTie>& ties, size_t vertexCount) {
    int topShift = 0;
    while (topShift < 24 && (uint64_t(1) << (topShift + 8)) < vertexCount) topShift += 8;
    flagSort(ties.data(), ties.data() + ties.size(), topShift);
    std::vector<uint64_t> start(vertexCount + 1, 0);
    for (const RawTie& tie : ties) ++start[tie.source + 1];
    for (size_t v = 0; v < vertexCount; ++v) start[v + 1] += start[v];
    return start;
}

}  // namespace

const char* repeatPolicyName(RepeatPolicy policy) {
    switch (policy) {
        case RepeatPolicy::Last:
            return "last";
        case RepeatPolicy::Sum:
            return "sum";
        default:
            return "first";
    }
}

PreparedNetwork resolveRepeatedPairs(GrowingArray<RawTie> ties, const std::vector<uint32_t>& order,
                                     RepeatPolicy policy, const SignRule& rule,
                                     RepeatedPairLines& dropped) {
    const size_t labelCount = order.size();
    // Label number -> output position; later reused as position -> vertex.
    std::vector<uint32_t> position(labelCount);
    bool identity = true;
    for (size_t p = 0; p < labelCount; ++p) {
        position[order[p]] = static_cast<uint32_t>(p);
        identity = identity && order[p] == p;
    }
    if (!identity)
        for (RawTie& tie : ties) {
            tie.source = position[tie.source];
            tie.target = position[tie.target];
        }
    const std::vector<uint64_t> start = sortBySourceAndTarget(ties, labelCount);

    // One tie per pair, kept in place at the front of the array.
    std::vector<uint32_t>& vertexOf = position;
    std::fill(vertexOf.begin(), vertexOf.end(), kUnused);
    size_t kept = 0;
    for (size_t v = 0; v < labelCount; ++v) {
        for (uint64_t i = start[v]; i < start[v + 1];) {
            uint64_t end = i + 1;
            while (end < start[v + 1] && ties[end].target == ties[i].target) ++end;
            // The line that stands for the pair; with Sum, the first.
            const uint64_t standing = policy == RepeatPolicy::Last ? end - 1 : i;
            RawTie tie = ties[standing];
            for (uint64_t j = i; j < end; ++j)
                if (j != standing) dropped.repeated.add(ties[j].line);
            if (policy == RepeatPolicy::Sum) {
                double sum = 0;
                for (uint64_t j = i; j < end; ++j) sum += ties[j].value;
                tie.value = rule.signOf(sum);
                if (tie.value == 0) dropped.sumWithoutSign.add(ties[i].line);
            }
            if (tie.value != 0) {
                ties[kept++] = tie;
                vertexOf[tie.source] = 0;
                vertexOf[tie.target] = 0;
            }
            i = end;
        }
    }
    ties.truncate(kept);

    PreparedNetwork network;
    network.labelOf.reserve(static_cast<size_t>(
        std::count_if(vertexOf.begin(), vertexOf.end(), [](uint32_t v) { return v != kUnused; })));
    for (size_t p = 0; p < labelCount; ++p) {
        if (vertexOf[p] == kUnused) continue;
        vertexOf[p] = static_cast<uint32_t>(network.labelOf.size());
        network.labelOf.push_back(order[p]);
    }
    network.verticesLeftOut = labelCount - network.labelOf.size();
    network.rowStart.assign(network.labelOf.size() + 1, 0);
    const bool allUsed = network.verticesLeftOut == 0;  // then vertexOf is the identity
    for (RawTie& tie : ties) {
        if (!allUsed) {
            tie.source = vertexOf[tie.source];
            tie.target = vertexOf[tie.target];
        }
        ++network.rowStart[tie.source + 1];
    }
    for (size_t v = 0; v < network.labelOf.size(); ++v)
        network.rowStart[v + 1] += network.rowStart[v];
    network.ties = std::move(ties);
    return network;
}

}  // namespace korvane::prepare
