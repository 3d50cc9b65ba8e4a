/*
 * Sums the pairwise term, and on request the degree term, for one candidate. Both public overloads
 * wrap their tau layout in a row view and share one template, which answers the cases without a
 * pair itself and otherwise fills the caller's scratch and runs the one-lane kernel pass. Each
 * such pass overwrites the scratch, so two calls must not use the same one at once.
 */
#include "model/signed/PairSums.h"

#include <vector>

#include "model/signed/PairSumKernel.h"

namespace korvane {

namespace {

using pair_sum_kernel::FlatRows;
using pair_sum_kernel::MatrixRows;

template <class Rows>
double carryOverSumOf(const Rows& tau, uint32_t N, uint32_t K, const DoubleMatrix& delta,
                      const double* degrees, const double* theta, double* degreeTerm,
                      PairSumScratch& scratch) {
    if (K == 0 || N == 0) {
        if (degreeTerm != nullptr) *degreeTerm = 0;
        return 0;
    }
    if (N < 2) {
        // No pair; the degree term has its one vertex.
        if (degreeTerm != nullptr) {
            double degreeSum = 0;
            if (degrees != nullptr)
                for (uint32_t k = 0; k < K; ++k) degreeSum += degrees[0] * theta[k] * tau[0][k];
            *degreeTerm = degreeSum;
        }
        return 0;
    }
    scratch.checkpoints.resize(pair_sum_kernel::checkpointsPerClass(N) * K);
    scratch.deltaByColumn.resize(static_cast<size_t>(K) * K);
    scratch.carries.resize(K);
    // Transposes delta so that the K factors of one carry_l lie side by side: with K = 3,
    // delta[2][1] goes to index 1 * 3 + 2 = 5.
    for (uint32_t l = 0; l < K; ++l)
        for (uint32_t k = 0; k < K; ++k)
            scratch.deltaByColumn[static_cast<size_t>(l) * K + k] = delta[k][l];
    double norm = 0;
    double degreeSum = 0;
    pair_sum_kernel::lanePassForK<pair_sum_kernel::OneLane>(
        tau, N, K, scratch.deltaByColumn.data(), theta, degrees, scratch.carries.data(),
        scratch.checkpoints.data(), &norm, &degreeSum);
    if (degreeTerm != nullptr) *degreeTerm = degreeSum;
    return norm;
}

}  // namespace

double carryOverSum(const DoubleMatrix& tau, uint32_t N, uint32_t K, const DoubleMatrix& delta,
                    const double* degrees, const double* theta, double* degreeTerm,
                    PairSumScratch& scratch) {
    return carryOverSumOf(MatrixRows{tau}, N, K, delta, degrees, theta, degreeTerm, scratch);
}

double carryOverSum(const double* flatTau, uint32_t N, uint32_t K, const DoubleMatrix& delta,
                    const double* degrees, const double* theta, double* degreeTerm,
                    PairSumScratch& scratch) {
    return carryOverSumOf(FlatRows{flatTau, K}, N, K, delta, degrees, theta, degreeTerm, scratch);
}

// Mirrors the resizes above: K * K for delta, K carries and K values per checkpoint, times the
// lanes. With N = 1, K = 3 and 2 lanes that is (0 + 3 + 1) * 3 * 2 * 8 = 192 bytes.
size_t pairSumScratchBytes(uint32_t N, uint32_t K, int lanes) {
    const size_t width = lanes < 1 ? 1 : static_cast<size_t>(lanes);
    const size_t checkpoints = N < 2 ? 0 : pair_sum_kernel::checkpointsPerClass(N);
    return (checkpoints + K + 1) * K * width * sizeof(double);
}

}  // namespace korvane
