// The pass behind carryOverSum and carryOverSumLanes, for one candidate
// (plain doubles) or several side by side (one per lane of a vector type).
// Internal to those two; not part of the model's interface.
#ifndef KORVANE_MODEL_SIGNED_PAIRSUMKERNEL_H
#define KORVANE_MODEL_SIGNED_PAIRSUMKERNEL_H

#include <cstddef>
#include <cstdint>

#include "model/DataTypes.h"

namespace korvane {
namespace pair_sum_kernel {

// One candidate: every lane value is a plain double. A lane type also says
// how the kept products are written (keep) and what makes them readable
// once all are written (kept).
struct OneLane {
    typedef double V;
    static constexpr int width = 1;
    static void keep(V* at, V value) { *at = value; }
    static void kept() {}
};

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

// The two passes, with the class count fixed at compile time (KC > 0), so
// that the running sums stay in registers, or read at run time (KC = 0).
// Lane values are laid out lane by lane: deltaLanes[(l * K + k) * width + c]
// is delta[k][l] of candidate c, thetaLanes[k * width + c] its theta[k].
// Without degrees the degree term is 0. carryStore holds K lane values (used
// when KC = 0), products (K - 1) * (N - 1); N is at least 2.
//
// Pass one advances the K running sums side by side and adds the class-0
// products to the total; the products of the other classes are kept and
// added in pass two in their class-by-class order, together with the degree
// sum. Every lane performs exactly the operations of the class-by-class
// loops, in the same order.
template <class W, uint32_t KC, class Rows>
inline __attribute__((always_inline)) void lanePass(const Rows& tau, uint32_t N,
                                                    uint32_t runtimeK, const double* deltaLanes,
                                                    const double* thetaLanes,
                                                    const double* degrees, double* carryStore,
                                                    double* products, double* normOut,
                                                    double* degreeOut) {
    using V = typename W::V;
    const uint32_t K = KC > 0 ? KC : runtimeK;
    const V* deltaByColumn = reinterpret_cast<const V*>(deltaLanes);  // [l * K + k]
    const V* theta = reinterpret_cast<const V*>(thetaLanes);          // [k]
    V* laterProducts = reinterpret_cast<V*>(products);  // [(l - 1) * (N - 1) + j - 1]
    V localCarries[KC > 0 ? KC : 1];
    V* carry = KC > 0 ? localCarries : reinterpret_cast<V*>(carryStore);
    const V zero = {};
    for (uint32_t l = 0; l < K; ++l) carry[l] = zero;
    const size_t pairs = N - 1;

    V norm = zero;
    for (size_t j = 1; j < N; ++j) {
        const double* earlier = tau[j - 1];
        const double* later = tau[j];
        for (uint32_t l = 0; l < K; ++l) {
            const V* column = deltaByColumn + static_cast<size_t>(l) * K;
            V sum = carry[l];
            for (uint32_t k = 0; k < K; ++k) sum += column[k] * earlier[k];
            carry[l] = sum;
            const V product = later[l] * sum;
            if (l == 0)
                norm += product;
            else
                W::keep(&laterProducts[(l - 1) * pairs + (j - 1)], product);
        }
    }
    W::kept();
    // The rest of the total and the degree sum: two independent chains
    // advanced together, K - 1 and K additions per vertex.
    const V* tail = laterProducts;
    V degreeSum = zero;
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
    *reinterpret_cast<V*>(normOut) = norm;
    *reinterpret_cast<V*>(degreeOut) = degreeSum;
}

template <class W, class Rows>
inline __attribute__((always_inline)) void lanePassForK(const Rows& tau, uint32_t N, uint32_t K,
                                                        const double* deltaLanes,
                                                        const double* thetaLanes,
                                                        const double* degrees,
                                                        double* carryStore, double* products,
                                                        double* normOut, double* degreeOut) {
#define KORVANE_LANE_PASS(KC)                                                                   \
    lanePass<W, KC, Rows>(tau, N, K, deltaLanes, thetaLanes, degrees, carryStore, products,   \
                          normOut, degreeOut)
    switch (K) {
        case 1: KORVANE_LANE_PASS(1); break;
        case 2: KORVANE_LANE_PASS(2); break;
        case 3: KORVANE_LANE_PASS(3); break;
        case 4: KORVANE_LANE_PASS(4); break;
        case 5: KORVANE_LANE_PASS(5); break;
        case 6: KORVANE_LANE_PASS(6); break;
        case 7: KORVANE_LANE_PASS(7); break;
        case 8: KORVANE_LANE_PASS(8); break;
        default: KORVANE_LANE_PASS(0); break;
    }
#undef KORVANE_LANE_PASS
}

}  // namespace pair_sum_kernel
}  // namespace korvane

#endif
