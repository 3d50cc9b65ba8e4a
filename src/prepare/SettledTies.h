#ifndef KORVANE_PREPARE_SETTLEDTIES_H
#define KORVANE_PREPARE_SETTLEDTIES_H

#include <string>
#include <vector>

#include "prepare/PrepareOptions.h"
#include "prepare/RepeatedPairs.h"
#include "prepare/SignRule.h"
#include "prepare/TieCollector.h"

namespace korvane::prepare {

// The network that the ties gathered by a collector make under the rules of
// korvane-prepare, whether they were read from a file or handed over from
// memory: vertices numbered in the order asked for, repeated pairs settled,
// and what was left out on the way.
struct SettledTies {
    PreparedNetwork network;
    RepeatedPairLines repeats;
    std::string vertexOrder;  // how the vertices were numbered, in words
};

// Output position -> label number for the order, and the words for it.
// Throws InputError, naming the input, when the order is Numeric and a
// label is not an integer.
std::vector<uint32_t> vertexOrder(VertexOrder order, const VertexLabels& labels,
                                  const std::string& input, std::string& description);

// Numbers the collector's vertices and settles its repeated pairs; throws
// InputError, naming the input, when no tie remains.
SettledTies settleTies(TieCollector& collector, const SignRule& rule, RepeatPolicy policy,
                       VertexOrder order, const std::string& input);

}  // namespace korvane::prepare

#endif
