#ifndef KORVANE_GOF_MODELEXPECTATION_H
#define KORVANE_GOF_MODELEXPECTATION_H

#include <cstdint>
#include <vector>

#include "format/DyadStates.h"

// What a fitted model expects of the statistics that have a closed form:
// the dyad census and the numbers of positive and negative ties (N times
// the mean degrees), given how many vertices each class holds. Each dyad
// of a vertex of class k and one of class l is in state s with the model's
// probability p_kl(s), independently of the others.

namespace korvane {
namespace gof {

struct FittedParameters {
    std::vector<double> theta;  // excess-trust parameter of each class
    DyadParameters network;     // negDen, negRec, posRec
};

struct ExpectedCounts {
    double positiveTies = 0, negativeTies = 0;
    // The six dyad kinds in the order of DyadCensus: empty, positive only,
    // negative only, mutual positive, mutual negative, mixed.
    double dyads[6] = {0, 0, 0, 0, 0, 0};
};

// The state probabilities of a dyad (a in a class with thetaA, b with
// thetaB), formed with the largest potential taken out so that parameters
// running to infinity still give probabilities that sum to 1.
DyadStateProbabilities stableStateProbabilities(double thetaA, double thetaB,
                                                const DyadParameters& network);

// The kind (0..5, the order above) of a dyad state.
int dyadKind(int state);

// The expectation given the class sizes (one entry per class): O(K^2).
ExpectedCounts expectedCounts(const FittedParameters& model,
                              const std::vector<std::uint64_t>& classSizes);

}  // namespace gof
}  // namespace korvane

#endif
