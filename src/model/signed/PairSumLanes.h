#ifndef KORVANE_MODEL_SIGNED_PAIRSUMLANES_H
#define KORVANE_MODEL_SIGNED_PAIRSUMLANES_H

#include <cstdint>
#include <vector>

#include "model/DataTypes.h"
#include "model/signed/PairSums.h"

namespace korvane {

// The most candidates one lane pass evaluates.
constexpr int kMaxPairSumLanes = 4;

// Scratch storage of carryOverSumLanes, kept by the caller between calls.
struct PairSumLaneScratch {
    std::vector<double> deltaLanes;
    std::vector<double> thetaLanes;
    std::vector<double> carries;
    std::vector<double> checkpoints;
    PairSumScratch single;  // for candidates evaluated one by one
};

// How many candidates one pass of carryOverSumLanes evaluates for N vertices
// and K classes on this machine: the width of its vector registers (4 with
// AVX2, else 2), and 1 when a lane pass does not pay (a tiny network): the
// caller then evaluates candidates one by one.
int pairSumLanes(uint32_t N, uint32_t K);

// For each candidate c < count, with count at most lanes (2 or 4, as
// pairSumLanes gives):
//   norms[c]       = carryOverSum(flatTau, N, K, *deltas[c], ...)
//   degreeTerms[c] = the degree term with degrees and thetas[c]
// exactly as carryOverSum forms them, to the last bit. The candidates share
// the passes over tau: each one runs in a lane of the vector registers, with
// the same operations in the same order as the scalar sums, so the work of
// several candidates costs little more than that of one. Where the machine
// has fewer lanes than asked for, the candidates are summed one by one.
void carryOverSumLanes(const double* flatTau, uint32_t N, uint32_t K, int lanes, int count,
                       const DoubleMatrix* const deltas[], const double* const thetas[],
                       const double* degrees, double norms[], double degreeTerms[],
                       PairSumLaneScratch& scratch);

}  // namespace korvane

#endif
