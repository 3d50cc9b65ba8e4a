#ifndef KORVANE_SUMMARY_BLOCKSHARES_H
#define KORVANE_SUMMARY_BLOCKSHARES_H

#include <vector>

#include "format/DyadStates.h"
#include "summary/BootstrapResults.h"
#include "summary/TsvTable.h"

// What a fitted model expects between its classes: for a vertex a of class
// k and a vertex b of class l, the probabilities of the dyad states (the
// weights of the model's table in docs/model.md over their sum) summed into
// the share of such pairs with a positive tie a -> b, with a negative one,
// and the share of the ties a -> b that have a tie back.

namespace korvane {

struct BlockShares {
    double positive = 0.0;  // P(a -> b positive)
    double negative = 0.0;  // P(a -> b negative)
    // P(a -> b and b -> a both present) / P(a -> b present), of either sign;
    // NaN when the model gives no tie a -> b at all.
    double reciprocated = 0.0;
};

// The nine state probabilities of a dyad with thetaA the excess-trust
// parameter of a's class and thetaB of b's, in the state order and by the
// potentials of DyadStates.h, formed with the largest potential taken out,
// so that parameters whose weights overflow (an estimate running to
// infinity) still give probabilities that sum to 1.
DyadStateProbabilities stableDyadProbabilities(double thetaA, double thetaB,
                                               const DyadParameters& parameters);

// [k][l] for every ordered pair of the model's classes: a in class k, b in
// class l.
std::vector<std::vector<BlockShares>> blockShares(const ModelParameters& parameters);

// Columns from_class, to_class, positive, negative, reciprocated; one row
// per ordered pair, the sender's class the slower.
TsvTable blockSharesTable(const std::vector<std::vector<BlockShares>>& shares);

}  // namespace korvane

#endif
