#include "model/signed/PairSums.h"

#include <vector>

namespace korvane {

namespace {

// The rows of tau as the model keeps them, or as one contiguous block.
struct MatrixRows {
    const DoubleMatrix& tau;
    const double* operator[](size_t i) const { return tau[i].data(); }
};
struct FlatRows {
    const double* flat;
    uint32_t K;
    const double* operator[](size_t i) const { return flat + i * K; }
};

// One pass with the class count fixed at compile time (KC > 0), so that the
// running sums stay in registers, or read at run time (KC = 0).
template <uint32_t KC, class Rows>
double sumPass(const Rows& tau, uint32_t N, uint32_t runtimeK, const double* deltaByColumn,
               const double* degrees, const double* theta, double* degreeTerm,
               double* laterProducts) {
    const uint32_t K = KC > 0 ? KC : runtimeK;
    constexpr uint32_t kStackCarries = KC > 0 ? KC : 1;
    double stackCarries[kStackCarries] = {};
    std::vector<double> heapCarries(KC > 0 ? 0 : K, 0.0);
    double* carry = KC > 0 ? stackCarries : heapCarries.data();
    const size_t pairs = N - 1;

    // First pass: the K running sums side by side, with the class-0 part of
    // the total.
    double norm = 0;
    for (size_t j = 1; j < N; ++j) {
        const double* earlier = tau[j - 1];
        const double* later = tau[j];
        for (uint32_t l = 0; l < K; ++l) {
            const double* column = deltaByColumn + static_cast<size_t>(l) * K;
            double sum = carry[l];
            for (uint32_t k = 0; k < K; ++k) sum += column[k] * earlier[k];
            carry[l] = sum;
            const double product = later[l] * sum;
            if (l == 0)
                norm += product;
            else
                laterProducts[(l - 1) * pairs + (j - 1)] = product;
        }
    }
    // Second pass: the rest of the total, in its class-by-class order, and
    // the degree sum: two independent chains advanced together, K - 1 and K
    // additions per vertex (the kept products number (K - 1) * (N - 1)).
    const double* tail = laterProducts;
    double degreeSum = 0;
    for (size_t i = 0; i < N; ++i) {
        if (i < pairs) {
            for (uint32_t step = 0; step + 1 < K; ++step) norm += tail[step];
            tail += K - 1;
        }
        if (degrees != nullptr) {
            const double* row = tau[i];
            for (uint32_t k = 0; k < K; ++k) degreeSum += degrees[i] * theta[k] * row[k];
        }
    }
    if (degreeTerm != nullptr) *degreeTerm = degreeSum;
    return norm;
}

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
    scratch.laterProducts.resize(static_cast<size_t>(K - 1) * (N - 1));
    scratch.deltaByColumn.resize(static_cast<size_t>(K) * K);
    for (uint32_t l = 0; l < K; ++l)
        for (uint32_t k = 0; k < K; ++k)
            scratch.deltaByColumn[static_cast<size_t>(l) * K + k] = delta[k][l];
    const double* columns = scratch.deltaByColumn.data();
    double* products = scratch.laterProducts.data();
    switch (K) {
        case 1: return sumPass<1, Rows>(tau, N, K, columns, degrees, theta, degreeTerm, products);
        case 2: return sumPass<2, Rows>(tau, N, K, columns, degrees, theta, degreeTerm, products);
        case 3: return sumPass<3, Rows>(tau, N, K, columns, degrees, theta, degreeTerm, products);
        case 4: return sumPass<4, Rows>(tau, N, K, columns, degrees, theta, degreeTerm, products);
        case 5: return sumPass<5, Rows>(tau, N, K, columns, degrees, theta, degreeTerm, products);
        case 6: return sumPass<6, Rows>(tau, N, K, columns, degrees, theta, degreeTerm, products);
        case 7: return sumPass<7, Rows>(tau, N, K, columns, degrees, theta, degreeTerm, products);
        case 8: return sumPass<8, Rows>(tau, N, K, columns, degrees, theta, degreeTerm, products);
        default: return sumPass<0, Rows>(tau, N, K, columns, degrees, theta, degreeTerm, products);
    }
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

}  // namespace korvane
