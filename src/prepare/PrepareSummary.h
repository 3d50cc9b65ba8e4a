#ifndef KORVANE_PREPARE_PREPARESUMMARY_H
#define KORVANE_PREPARE_PREPARESUMMARY_H

#include <cstdint>
#include <ostream>
#include <string>

#include "prepare/DroppedLines.h"
#include "prepare/RepeatedPairs.h"

namespace korvane::prepare {

// The counts of a prepared network.
struct NetworkCounts {
    uint64_t vertices = 0;
    uint64_t ties = 0;
    uint64_t positive = 0;
    uint64_t negative = 0;
    uint64_t reciprocated = 0;  // pairs with a tie in both directions
    uint64_t bothPositive = 0;
    uint64_t bothNegative = 0;
    uint64_t mixed = 0;
};

// Counts the network; a reciprocated pair is found by a binary search of the
// receiver's ties, which are in order of receiver.
NetworkCounts countNetwork(const PreparedNetwork& network);

// One kind of line left out, for the summary.
struct DroppedKind {
    std::string what;  // "self-ties", ...
    const DroppedLines* lines;
};

struct SummaryText {
    std::string input;                 // how the input was read, one line or more
    std::string unit = "line";         // "line" or "edge": what the numbers count
    bool valuesRead = false;           // false: every tie has one constant sign
    std::vector<DroppedKind> dropped;  // every kind that could occur, found or not
    uint64_t verticesLeftOut = 0;
    std::string vertexOrder;  // how the vertices are numbered
    std::string written;      // the files written
};

// Writes the summary: how the input was read, the counts, every kind of line
// left out with its count and first line numbers, the files written.
void printSummary(std::ostream& err, const SummaryText& text, const NetworkCounts& counts);

}  // namespace korvane::prepare

#endif
