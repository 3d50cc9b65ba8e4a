#include "model/signed/PairSumLanes.h"

#include <algorithm>
#include <cstdint>

#include "model/signed/PairSumKernel.h"

#if defined(__x86_64__) || defined(__i386__)
#define KORVANE_WIDE_LANES 1
#endif

namespace korvane {

namespace {

// Below this many tau entries a pass costs less than preparing the lanes.
constexpr size_t kLaneMinimumSize = 2048;

// The products a pass keeps for its second half take lanes * (K - 1) * N
// doubles; past this budget fewer lanes are used.
constexpr double kLaneProductBudget = 256.0 * 1024 * 1024;

// Vector types of two and four doubles. They are read from and written to
// plain double storage, so they carry the alignment and aliasing of double.
// Their keep and kept are inlined into the passes, which the wide ones
// compile for AVX2.
struct NarrowLanes {
    typedef double V __attribute__((vector_size(16), aligned(8), may_alias));
    static constexpr int width = 2;
    static inline __attribute__((always_inline)) void keep(V* at, const V& value) {
        *at = value;
    }
    static void kept() {}
};
struct WideLanes {
    typedef double V __attribute__((vector_size(32), aligned(8), may_alias));
    static constexpr int width = 4;
    static inline __attribute__((always_inline)) void keep(V* at, const V& value) {
        *at = value;
    }
    static void kept() {}
};
// Four lanes whose kept products go straight to memory (streaming stores,
// 32-byte aligned), without first reading the lines they overwrite: when
// several fits run side by side the products cannot stay in the cache
// between the two passes anyway, and the read saved is a quarter of a
// pass's memory traffic. The same values are written.
struct WideStreamingLanes : WideLanes {
    static inline __attribute__((always_inline)) void keep(V* at, const V& value) {
#if defined(__clang__)
        // Clang checks register constraints before inlining into the AVX2
        // pass, so it gets its own streaming-store builtin instead.
        typedef double Aligned __attribute__((vector_size(32)));
        __builtin_nontemporal_store(reinterpret_cast<const Aligned&>(value),
                                    reinterpret_cast<Aligned*>(at));
#else
        asm volatile("vmovntpd %1, %0" : "=m"(*at) : "x"(value));
#endif
    }
    static void kept() { asm volatile("sfence" ::: "memory"); }
};

using pair_sum_kernel::FlatRows;
using pair_sum_kernel::lanePassForK;

void narrowPass(const double* tau, uint32_t N, uint32_t K, const double* deltaLanes,
                const double* thetaLanes, const double* degrees, double* carryStore,
                double* products, double* normOut, double* degreeOut) {
    lanePassForK<NarrowLanes>(FlatRows{tau, K}, N, K, deltaLanes, thetaLanes, degrees,
                              carryStore, products, normOut, degreeOut);
}

#ifdef KORVANE_WIDE_LANES
__attribute__((target("avx2"))) void widePass(const double* tau, uint32_t N, uint32_t K,
                                              const double* deltaLanes,
                                              const double* thetaLanes, const double* degrees,
                                              double* carryStore, double* products,
                                              double* normOut, double* degreeOut,
                                              bool streaming) {
    if (streaming)
        lanePassForK<WideStreamingLanes>(FlatRows{tau, K}, N, K, deltaLanes, thetaLanes,
                                         degrees, carryStore, products, normOut, degreeOut);
    else
        lanePassForK<WideLanes>(FlatRows{tau, K}, N, K, deltaLanes, thetaLanes, degrees,
                                carryStore, products, normOut, degreeOut);
}

bool haveWideLanes() {
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}
#else
bool haveWideLanes() { return false; }
#endif

}  // namespace

int pairSumLanes(uint32_t N, uint32_t K) {
    if (N < 2 || K == 0 || static_cast<size_t>(N) * K < kLaneMinimumSize) return 1;
    int lanes = haveWideLanes() ? WideLanes::width : NarrowLanes::width;
    const double keptPerLane = static_cast<double>(K - 1) * (N - 1) * sizeof(double);
    while (lanes > 1 && lanes * keptPerLane > kLaneProductBudget) lanes /= 2;
    return lanes;
}

void carryOverSumLanes(const double* flatTau, uint32_t N, uint32_t K, int lanes, int count,
                       const DoubleMatrix* const deltas[], const double* const thetas[],
                       const double* degrees, double norms[], double degreeTerms[],
                       PairSumLaneScratch& scratch, bool streaming) {
    if (lanes > NarrowLanes::width && !haveWideLanes()) lanes = NarrowLanes::width;
    if (lanes > WideLanes::width) lanes = WideLanes::width;
    if (N < 2 || lanes < NarrowLanes::width || count > lanes) {
        for (int c = 0; c < count; ++c)
            norms[c] = carryOverSum(flatTau, N, K, *deltas[c], degrees, thetas[c],
                                    &degreeTerms[c], scratch.single);
        return;
    }
    // Lanes past count repeat the first candidate; their results are dropped.
    const size_t width = static_cast<size_t>(lanes);
    scratch.deltaLanes.resize(static_cast<size_t>(K) * K * width);
    scratch.thetaLanes.resize(static_cast<size_t>(K) * width);
    scratch.carries.resize(static_cast<size_t>(K) * width);
    // Four doubles more, so that the products can start on a 32-byte boundary.
    scratch.laterProducts.resize(static_cast<size_t>(K - 1) * (N - 1) * width + 4);
    double* products = scratch.laterProducts.data();
    while (reinterpret_cast<uintptr_t>(products) % 32 != 0) ++products;
    for (size_t c = 0; c < width; ++c) {
        const int source = c < static_cast<size_t>(count) ? static_cast<int>(c) : 0;
        const DoubleMatrix& delta = *deltas[source];
        for (uint32_t l = 0; l < K; ++l)
            for (uint32_t k = 0; k < K; ++k)
                scratch.deltaLanes[(static_cast<size_t>(l) * K + k) * width + c] = delta[k][l];
        for (uint32_t k = 0; k < K; ++k)
            scratch.thetaLanes[static_cast<size_t>(k) * width + c] = thetas[source][k];
    }
    double normLanes[kMaxPairSumLanes];
    double degreeLanes[kMaxPairSumLanes];
#ifdef KORVANE_WIDE_LANES
    if (lanes == WideLanes::width)
        widePass(flatTau, N, K, scratch.deltaLanes.data(), scratch.thetaLanes.data(), degrees,
                 scratch.carries.data(), products, normLanes, degreeLanes, streaming);
    else
#endif
        narrowPass(flatTau, N, K, scratch.deltaLanes.data(), scratch.thetaLanes.data(), degrees,
                   scratch.carries.data(), products, normLanes, degreeLanes);
    for (int c = 0; c < count; ++c) {
        norms[c] = normLanes[c];
        degreeTerms[c] = degreeLanes[c];
    }
}

}  // namespace korvane
