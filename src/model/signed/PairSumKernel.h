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

// The running sums are kept at the start of every block of this many vertex
// pairs, so that a later sweep can form them again from any block on; a
// sweep advances this many blocks side by side.
constexpr size_t kBlockPairs = 32;
constexpr int kBlocksAtOnce = 6;

// Lane values kept per class at the block starts of N vertices (N >= 2).
inline size_t checkpointsPerClass(uint32_t N) {
    return (static_cast<size_t>(N) - 2) / kBlockPairs + 1;
}

// One candidate: every lane value is a plain double. The lane types are
// structs, since attributes of a vector typedef (its alignment) would be
// lost on the way through a template argument.
struct OneLane {
    typedef double V;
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

// The pass, with the lane type W::V (double, or a vector of doubles with one
// candidate per lane) and the class count fixed at compile time (KC > 0),
// so that the running sums stay in registers, or read at run time (KC = 0).
// Lane values are laid out lane by lane: deltaLanes[(l * K + k) * width + c]
// is delta[k][l] of candidate c, thetaLanes[k * width + c] its theta[k].
// Without degrees the degree term is 0. carryStore holds K lane values (used
// when KC = 0), checkpoints K * checkpointsPerClass(N); N is at least 2.
//
// The total adds the products of class 0 over all pairs, then those of
// class 1, and so on. The first sweep advances the K running sums side by
// side, adds the class-0 products as they come, keeps the running sums at
// every block start and forms the degree sum; each later sweep forms one
// class's running sum again from the kept ones, several blocks at a time
// (independent chains), and adds its products in pair order. Every lane
// performs exactly the operations of the class-by-class loops, in the same
// order; nothing of size N is stored.
template <class W, uint32_t KC, class Rows>
inline __attribute__((always_inline)) void lanePass(const Rows& tau, uint32_t N, uint32_t runtimeK,
                                                    const double* deltaLanes,
                                                    const double* thetaLanes, const double* degrees,
                                                    double* carryStore, double* checkpointStore,
                                                    double* normOut, double* degreeOut) {
    using V = typename W::V;
    const uint32_t K = KC > 0 ? KC : runtimeK;
    const V* deltaByColumn = reinterpret_cast<const V*>(deltaLanes);  // [l * K + k]
    const V* theta = reinterpret_cast<const V*>(thetaLanes);          // [k]
    V* checkpoints = reinterpret_cast<V*>(checkpointStore);           // [block * K + l]
    V localCarries[KC > 0 ? KC : 1];
    V* carry = KC > 0 ? localCarries : reinterpret_cast<V*>(carryStore);
    const V zero = {};
    for (uint32_t l = 0; l < K; ++l) carry[l] = zero;
    const size_t pairs = N - 1;  // pair p: earlier vertex p, later vertex p + 1

    V norm = zero;
    V degreeSum = zero;
    auto addDegrees = [&](size_t i) {
        const double* row = tau[i];
        for (uint32_t k = 0; k < K; ++k) degreeSum += degrees[i] * theta[k] * row[k];
    };
    for (size_t blockStart = 0; blockStart < pairs; blockStart += kBlockPairs) {
        V* kept = checkpoints + (blockStart / kBlockPairs) * K;
        for (uint32_t l = 0; l < K; ++l) kept[l] = carry[l];
        const size_t blockEnd = blockStart + kBlockPairs < pairs ? blockStart + kBlockPairs : pairs;
        for (size_t p = blockStart; p < blockEnd; ++p) {
            const double* earlier = tau[p];
            uint32_t l = 0;
            if (KC == 0) {
                // With K known only now, eight running sums are advanced in
                // one loop over k, so that their chains overlap.
                constexpr uint32_t group = 8;
                for (; l + group <= K; l += group) {
                    const V* column = deltaByColumn + static_cast<size_t>(l) * K;
                    V sums[group];
                    for (uint32_t g = 0; g < group; ++g) sums[g] = carry[l + g];
                    for (uint32_t k = 0; k < K; ++k) {
                        const double e = earlier[k];
                        for (uint32_t g = 0; g < group; ++g) sums[g] += column[g * K + k] * e;
                    }
                    for (uint32_t g = 0; g < group; ++g) carry[l + g] = sums[g];
                    if (l == 0) norm += tau[p + 1][0] * sums[0];
                }
            }
            for (; l < K; ++l) {
                const V* column = deltaByColumn + static_cast<size_t>(l) * K;
                V sum = carry[l];
                for (uint32_t k = 0; k < K; ++k) sum += column[k] * earlier[k];
                carry[l] = sum;
                if (l == 0) norm += tau[p + 1][0] * sum;
            }
            if (degrees != nullptr) addDegrees(p);
        }
    }
    if (degrees != nullptr) addDegrees(pairs);

    // The later sweeps. Products of a chunk of blocks are formed into one
    // buffer while those of the chunk before are added from the other.
    constexpr size_t chunkPairs = kBlockPairs * kBlocksAtOnce;
    const size_t chunks = pairs / chunkPairs;
    alignas(32) V buffers[2][chunkPairs];
    for (uint32_t l = 1; l < K; ++l) {
        const V* column = deltaByColumn + static_cast<size_t>(l) * K;
        V* fresh = buffers[0];
        V* waiting = buffers[1];
        for (size_t chunk = 0; chunk < chunks; ++chunk) {
            const size_t first = chunk * chunkPairs;
            V sums[kBlocksAtOnce];
            for (int b = 0; b < kBlocksAtOnce; ++b)
                sums[b] = checkpoints[(chunk * kBlocksAtOnce + b) * K + l];
            for (size_t t = 0; t < kBlockPairs; ++t) {
                const double* earlier[kBlocksAtOnce];
                for (int b = 0; b < kBlocksAtOnce; ++b)
                    earlier[b] = tau[first + b * kBlockPairs + t];
                for (uint32_t k = 0; k < K; ++k)
                    for (int b = 0; b < kBlocksAtOnce; ++b) sums[b] += column[k] * earlier[b][k];
                for (int b = 0; b < kBlocksAtOnce; ++b)
                    fresh[b * kBlockPairs + t] = tau[first + b * kBlockPairs + t + 1][l] * sums[b];
                if (chunk > 0)
                    for (int b = 0; b < kBlocksAtOnce; ++b) norm += waiting[t * kBlocksAtOnce + b];
            }
            V* swap = fresh;
            fresh = waiting;
            waiting = swap;
        }
        if (chunks > 0)
            for (size_t r = 0; r < chunkPairs; ++r) norm += waiting[r];
        // The pairs after the last whole chunk, which start a block.
        if (chunks * chunkPairs < pairs) {
            V sum = checkpoints[(chunks * kBlocksAtOnce) * K + l];
            for (size_t p = chunks * chunkPairs; p < pairs; ++p) {
                const double* earlier = tau[p];
                for (uint32_t k = 0; k < K; ++k) sum += column[k] * earlier[k];
                norm += tau[p + 1][l] * sum;
            }
        }
    }
    *reinterpret_cast<V*>(normOut) = norm;
    *reinterpret_cast<V*>(degreeOut) = degreeSum;
}

template <class W, class Rows>
inline __attribute__((always_inline)) void lanePassForK(const Rows& tau, uint32_t N, uint32_t K,
                                                        const double* deltaLanes,
                                                        const double* thetaLanes,
                                                        const double* degrees, double* carryStore,
                                                        double* checkpoints, double* normOut,
                                                        double* degreeOut) {
#define KORVANE_LANE_PASS(KC)                                                                  \
    lanePass<W, KC, Rows>(tau, N, K, deltaLanes, thetaLanes, degrees, carryStore, checkpoints, \
                          normOut, degreeOut)
    switch (K) {
        case 1:
            KORVANE_LANE_PASS(1);
            break;
        case 2:
            KORVANE_LANE_PASS(2);
            break;
        case 3:
            KORVANE_LANE_PASS(3);
            break;
        case 4:
            KORVANE_LANE_PASS(4);
            break;
        case 5:
            KORVANE_LANE_PASS(5);
            break;
        case 6:
            KORVANE_LANE_PASS(6);
            break;
        case 7:
            KORVANE_LANE_PASS(7);
            break;
        case 8:
            KORVANE_LANE_PASS(8);
            break;
        default:
            KORVANE_LANE_PASS(0);
            break;
    }
#undef KORVANE_LANE_PASS
}

}  // namespace pair_sum_kernel
}  // namespace korvane

#endif
