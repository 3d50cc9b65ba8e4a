#ifndef KORVANE_SUMMARY_BLOCKSCHART_H
#define KORVANE_SUMMARY_BLOCKSCHART_H

#include <string>
#include <vector>

#include "summary/BlockShares.h"
#include "summary/BootstrapResults.h"

// The chart of `korvane-summary blocks --svg`: three K x K grids side by
// side, one cell per ordered pair of classes (row: the class of the sender
// a, column: the class of the receiver b), each with its value in %: the
// share of pairs with a positive tie a -> b, with a negative one, and the
// share of the ties a -> b returned. The classes stand in the order of their
// excess trust theta, labelled with the file's class numbers. The positive
// and negative grids are shaded on a log scale below their largest share
// (a class of a few vertices far above the rest would wash it out on a
// linear one), the returned ties from 0 to the largest. Beside them a bar
// per class, its proportion alpha, labelled with alpha and theta.

namespace korvane {

// source names the best-model file in the title; name, where not empty,
// is the network's, before it.
std::string blocksChart(const FittedModel& model,
                        const std::vector<std::vector<BlockShares>>& shares,
                        const std::string& source, const std::string& name = "");

}  // namespace korvane

#endif
