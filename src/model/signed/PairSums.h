#ifndef KORVANE_MODEL_SIGNED_PAIRSUMS_H
#define KORVANE_MODEL_SIGNED_PAIRSUMS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/DataTypes.h"

namespace korvane {

// Scratch storage of carryOverSum, kept by the caller between calls.
struct PairSumScratch {
    std::vector<double> deltaByColumn;
    std::vector<double> carries;
    std::vector<double> checkpoints;
};

// The pairwise term of the model's objective and bound,
//   sum over l, then j = 1..N-1, of tau[j][l] * carry_l(j),
//   carry_l(j) = sum over i < j, then k, of delta[k][l] * tau[i][k],
// with every addition made in exactly that order. When degrees is given,
// the same pass also forms the degree term
//   sum over i, then k, of degrees[i] * theta[k] * tau[i][k]
// into *degreeTerm, in that order too.
//
// The K running sums, the degree sum and the class-0 part of the total are
// independent chains of additions, so one sweep over the vertices advances
// them side by side and keeps the running sums every few vertices; each
// other class's products are then formed again from those, in blocks side
// by side, and added in their order. The results are the same to the last
// bit as those of the class-by-class loops, at a fraction of the time, and
// the scratch storage is a small fraction of tau.
double carryOverSum(const DoubleMatrix& tau, uint32_t N, uint32_t K, const DoubleMatrix& delta,
                    const double* degrees, const double* theta, double* degreeTerm,
                    PairSumScratch& scratch);

// The same with tau as one block of N rows of K values, row after row.
double carryOverSum(const double* flatTau, uint32_t N, uint32_t K, const DoubleMatrix& delta,
                    const double* degrees, const double* theta, double* degreeTerm,
                    PairSumScratch& scratch);

// Bytes of scratch storage that a pass over N vertices and K classes with
// the given number of lanes (1 for carryOverSum) uses.
size_t pairSumScratchBytes(uint32_t N, uint32_t K, int lanes);

}  // namespace korvane

#endif
