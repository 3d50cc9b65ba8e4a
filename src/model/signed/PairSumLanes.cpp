/*
 * Evaluates the pair sum and the degree term of up to four candidates in one pass over tau, one
 * candidate per vector lane. The caller asks pairSumLanes for a width, then hands that width and
 * its candidates to carryOverSumLanes, which interleaves their deltas and thetas in the scratch
 * storage and runs the shared kernel at two or four doubles. Batches that do not fit the lanes go
 * through the scalar carryOverSum instead.
 */
#include "model/signed/PairSumLanes.h"

#include <cstdint>

#include "model/signed/PairSumKernel.h"
#include "run/Tuning.h"

#if defined(__x86_64__) || defined(__i386__)
#define KORVANE_WIDE_LANES 1
#endif

namespace korvane {

namespace {

// Vector types of two and four doubles. They are read from and written to
// plain double storage, so they carry the alignment and aliasing of double.
struct NarrowLanes {
    typedef double V __attribute__((vector_size(16), aligned(8), may_alias));
};
struct WideLanes {
    typedef double V __attribute__((vector_size(32), aligned(8), may_alias));
};
constexpr int kNarrowWidth = 2;
constexpr int kWideWidth = 4;

using pair_sum_kernel::FlatRows;
using pair_sum_kernel::lanePassForK;

void narrowPass(const double* tau, uint32_t N, uint32_t K, const double* deltaLanes,
                const double* thetaLanes, const double* degrees, double* carryStore,
                double* checkpoints, double* normOut, double* degreeOut) {
    lanePassForK<NarrowLanes>(FlatRows{tau, K}, N, K, deltaLanes, thetaLanes, degrees, carryStore,
                              checkpoints, normOut, degreeOut);
}

#ifdef KORVANE_WIDE_LANES
// Only this function is built for AVX2; the kernel is forced inline, so its body takes on that
// target here. Call it only after haveWideLanes() returned true, since other processors fault on
// these instructions.
__attribute__((target("avx2"))) void widePass(const double* tau, uint32_t N, uint32_t K,
                                              const double* deltaLanes, const double* thetaLanes,
                                              const double* degrees, double* carryStore,
                                              double* checkpoints, double* normOut,
                                              double* degreeOut) {
    lanePassForK<WideLanes>(FlatRows{tau, K}, N, K, deltaLanes, thetaLanes, degrees, carryStore,
                            checkpoints, normOut, degreeOut);
}

bool haveWideLanes() {
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}
#else
bool haveWideLanes() {
    return false;
}
#endif

}  // namespace

int pairSumLanes(uint32_t N, uint32_t K) {
    // The product is formed in size_t because N * K could wrap in 32 bits.
    if (N < 2 || K == 0 || static_cast<size_t>(N) * K < tuning::kLaneMinimumSize) return 1;
    return haveWideLanes() ? kWideWidth : kNarrowWidth;
}

void carryOverSumLanes(const double* flatTau, uint32_t N, uint32_t K, int lanes, int count,
                       const DoubleMatrix* const deltas[], const double* const thetas[],
                       const double* degrees, double norms[], double degreeTerms[],
                       PairSumLaneScratch& scratch) {
    // Narrowing comes before the count test: without AVX2, lanes 4 becomes 2, so two candidates
    // still share a pass while three are summed one by one.
    if (lanes > kNarrowWidth && !haveWideLanes()) lanes = kNarrowWidth;
    if (lanes > kWideWidth) lanes = kWideWidth;
    if (N < 2 || lanes < kNarrowWidth || count > lanes) {
        for (int c = 0; c < count; ++c)
            norms[c] = carryOverSum(flatTau, N, K, *deltas[c], degrees, thetas[c], &degreeTerms[c],
                                    scratch.single);
        return;
    }
    // Lanes past count repeat the first candidate; their results are dropped.
    const size_t width = static_cast<size_t>(lanes);
    // Stale contents do no harm: the loops below fill deltas and thetas, and the pass writes
    // carries and checkpoints before reading them.
    scratch.deltaLanes.resize(static_cast<size_t>(K) * K * width);
    scratch.thetaLanes.resize(static_cast<size_t>(K) * width);
    scratch.carries.resize(static_cast<size_t>(K) * width);
    scratch.checkpoints.resize(pair_sum_kernel::checkpointsPerClass(N) * K * width);
    for (size_t c = 0; c < width; ++c) {
        const int source = c < static_cast<size_t>(count) ? static_cast<int>(c) : 0;
        const DoubleMatrix& delta = *deltas[source];
        // Stored by column l, so the kernel reads it contiguously: with K = 3 and width 4,
        // delta[2][1] of candidate 3 lands at (1 * 3 + 2) * 4 + 3 = 23.
        for (uint32_t l = 0; l < K; ++l)
            for (uint32_t k = 0; k < K; ++k)
                scratch.deltaLanes[(static_cast<size_t>(l) * K + k) * width + c] = delta[k][l];
        for (uint32_t k = 0; k < K; ++k)
            scratch.thetaLanes[static_cast<size_t>(k) * width + c] = thetas[source][k];
    }
    // The pass stores a whole vector, which would overrun norms and degreeTerms when count is
    // below lanes.
    double normLanes[kMaxPairSumLanes];
    double degreeLanes[kMaxPairSumLanes];
#ifdef KORVANE_WIDE_LANES
    if (lanes == kWideWidth)
        widePass(flatTau, N, K, scratch.deltaLanes.data(), scratch.thetaLanes.data(), degrees,
                 scratch.carries.data(), scratch.checkpoints.data(), normLanes, degreeLanes);
    else
#endif
        narrowPass(flatTau, N, K, scratch.deltaLanes.data(), scratch.thetaLanes.data(), degrees,
                   scratch.carries.data(), scratch.checkpoints.data(), normLanes, degreeLanes);
    for (int c = 0; c < count; ++c) {
        norms[c] = normLanes[c];
        degreeTerms[c] = degreeLanes[c];
    }
}

}  // namespace korvane
