#include "prepare/PrepareSummary.h"

#include <algorithm>
#include <iomanip>

namespace korvane::prepare {

NetworkCounts countNetwork(const PreparedNetwork& network) {
    NetworkCounts counts;
    counts.vertices = network.vertexCount();
    counts.ties = network.ties.size();
    // The ties come by sender, so the senders a receiver's row is searched
    // for only grow: a cursor per row that only moves forward finds each
    // tie back with one step or a few, in all as many as there are ties.
    const GrowingArray<RawTie>& ties = network.ties;
    const std::vector<uint64_t>& rowStart = network.rowStart;
    std::vector<uint64_t> cursor(rowStart.begin(), rowStart.end() - (rowStart.empty() ? 0 : 1));
    // The receivers' rows are scattered: fetched some ties ahead, the
    // look-ups do not wait on memory one after the other.
    const size_t ahead = 32;
    for (size_t i = 0; i < ties.size(); ++i) {
        if (i + ahead < ties.size()) __builtin_prefetch(&cursor[ties[i + ahead].target]);
        if (i + ahead / 2 < ties.size())
            __builtin_prefetch(&ties[cursor[ties[i + ahead / 2].target]]);
        const RawTie& tie = ties[i];
        (tie.value > 0 ? counts.positive : counts.negative) += 1;
        if (tie.source > tie.target) continue;  // each pair once, from its lower vertex
        uint64_t& at = cursor[tie.target];
        const uint64_t end = rowStart[tie.target + 1];
        while (at < end && ties[at].target < tie.source) ++at;
        if (at == end || ties[at].target != tie.source) continue;
        const RawTie& back = ties[at];
        ++counts.reciprocated;
        if (tie.value > 0 && back.value > 0)
            ++counts.bothPositive;
        else if (tie.value < 0 && back.value < 0)
            ++counts.bothNegative;
        else
            ++counts.mixed;
    }
    return counts;
}

void printSummary(std::ostream& err, const SummaryText& text, const NetworkCounts& counts) {
    err << text.input;
    err << "korvane-prepare: " << text.vertexOrder << "\n";
    auto row = [&err](const std::string& what, uint64_t count, const std::string& after = "") {
        err << "  " << std::left << std::setw(24) << what << " " << count << after << "\n";
    };
    row("vertices", counts.vertices);
    row("ties", counts.ties);
    row("positive", counts.positive);
    row("negative", counts.negative);
    row("reciprocated pairs", counts.reciprocated,
        " (both positive " + std::to_string(counts.bothPositive) + ", both negative " +
            std::to_string(counts.bothNegative) + ", mixed " + std::to_string(counts.mixed) + ")");
    err << "korvane-prepare: left out:\n";
    for (const DroppedKind& kind : text.dropped) {
        std::string where;
        const std::vector<uint64_t> first = kind.lines->firstLines();
        if (!first.empty()) {
            where = " (" + text.unit + (kind.lines->count() > 1 ? "s " : " ");
            for (size_t i = 0; i < first.size(); ++i)
                where += (i ? ", " : "") + std::to_string(first[i]);
            if (kind.lines->count() > first.size()) where += ", ...";
            where += ")";
        }
        row(kind.what, kind.lines->count(), where);
    }
    if (text.verticesLeftOut > 0)
        err << "korvane-prepare: " << text.verticesLeftOut
            << " vertices without a tie left out of the network\n";
    err << "korvane-prepare: wrote " << text.written << "\n";
}

}  // namespace korvane::prepare
