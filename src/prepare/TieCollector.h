#ifndef KORVANE_PREPARE_TIECOLLECTOR_H
#define KORVANE_PREPARE_TIECOLLECTOR_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "prepare/DroppedLines.h"
#include "prepare/GrowingArray.h"
#include "prepare/RepeatedPairs.h"
#include "prepare/SignRule.h"
#include "prepare/VertexLabels.h"

namespace korvane::prepare {

// Gathers the ties of an input line by line, whatever its format: numbers
// the labels, leaves out self-ties, empty labels and (unless repeated pairs
// are added up) values without a sign, and keeps the rest, 24 bytes a tie,
// for RepeatedPairs, in one array that grows without copying them.
class TieCollector {
public:
    TieCollector(const SignRule& rule, RepeatPolicy policy);

    VertexLabels& labels() { return vertexLabels; }
    const VertexLabels& labels() const { return vertexLabels; }

    // One line's tie between two labels, with its value (the constant sign
    // when the input has no values). The labels are numbered a batch of
    // lines at a time (VertexLabels::internAll); finish() numbers the last.
    void addLine(std::string_view source, std::string_view target, double value, uint64_t line);
    void finish();
    // A tie between vertices already numbered by labels(); after finish().
    void addTie(uint32_t source, uint32_t target, double value, uint64_t line);

    // The ties kept, in input order; the collector is empty afterwards.
    GrowingArray<RawTie> takeTies();

    DroppedLines selfTies;
    DroppedLines emptyLabels;
    DroppedLines withoutSign;  // values in neither sign range (not with Sum)

private:
    static constexpr size_t kBatchLines = 1024;

    struct WaitingLine {
        uint64_t line;
        double value;
    };

    const SignRule& signRule;
    RepeatPolicy repeatPolicy;
    VertexLabels vertexLabels;
    GrowingArray<RawTie> ties;
    // The batch: the labels' bytes, where each starts, and the lines.
    std::string waitingBytes;
    std::vector<size_t> waitingEnds;
    std::vector<WaitingLine> waiting;
    std::vector<std::string_view> batchLabels;
    std::vector<uint32_t> batchIds;
};

}  // namespace korvane::prepare

#endif
