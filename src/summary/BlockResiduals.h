#ifndef KORVANE_SUMMARY_BLOCKRESIDUALS_H
#define KORVANE_SUMMARY_BLOCKRESIDUALS_H

#include <cstdint>
#include <string>
#include <vector>

#include "gof/SignedTies.h"
#include "summary/BestModelFile.h"
#include "summary/BlockShares.h"
#include "summary/TsvTable.h"

// How the network a model was fitted to sits against the model's blocks:
// every vertex put in its most probable class, the observed positive and
// negative ties from each class to each class set beside the number the
// model expects there (the ordered vertex pairs of the two classes times
// the model's probability of such a tie between them).

namespace korvane {

struct BlockCounts {
    std::uint64_t pairs = 0;     // ordered pairs (a, b), a != b, a in k, b in l
    std::uint64_t positive = 0;  // observed positive ties a -> b
    std::uint64_t negative = 0;  // observed negative ties a -> b
};

// The most probable class of every vertex, one per tau row of model, read
// from the first row to the last; of classes equally probable the lowest.
// Throws InputError as the reader does.
std::vector<std::uint32_t> mostProbableClasses(BestModelReader& model);

// [k][l] for every ordered pair of the numOfClasses classes: the pairs
// and the ties of network between them, classOf giving every vertex's
// class (one entry per vertex of network). Time linear in N + ties.
std::vector<std::vector<BlockCounts>> blockCounts(const std::vector<std::uint32_t>& classOf,
                                                  std::size_t numOfClasses,
                                                  const gof::SignedTies& network);

// The table of blockSharesTable with, after its columns, pairs and for
// each sign the observed ties, the expected ones and the standardised
// residual (observed - expected) / sqrt(expected): observed_positive,
// expected_positive, residual_positive, observed_negative,
// expected_negative, residual_negative. A residual is NA where the model
// expects no tie.
TsvTable blockResidualsTable(const std::vector<std::vector<BlockShares>>& shares,
                             const std::vector<std::vector<BlockCounts>>& counts);

}  // namespace korvane

#endif
