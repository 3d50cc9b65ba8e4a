#include "var/signed/StreamedBlockDraw.h"

#include <algorithm>
#include <cmath>

namespace korvane {

StreamedBlockDraw::StreamedBlockDraw(const DoubleVector& alpha, const DyadProbabilityTable& probs)
    : numOfClasses(static_cast<uint32_t>(alpha.size())) {
    const uint32_t K = numOfClasses;
    double total = 0;
    for (double a : alpha) total += a > 0 ? a : 0;
    classCumulative.assign(K, 0);
    double running = 0;
    for (uint32_t k = 0; k < K; ++k) {
        running += alpha[k] > 0 ? alpha[k] : 0;
        classCumulative[k] = total > 0 ? running / total : static_cast<double>(k + 1) / K;
    }
    // The last class takes whatever rounding leaves above the last sum.
    if (K > 0) classCumulative[K - 1] = 1;

    tables.assign(static_cast<size_t>(K) * K, BlockTable());
    for (uint32_t k = 0; k < K; ++k)
        for (uint32_t l = 0; l < K; ++l) {
            const DyadStateProbabilities& p = probs[k][l];
            BlockTable& table = tables[static_cast<size_t>(k) * K + l];
            double sum = 0;
            for (int s = 0; s < kNumNonEmptyDyadStates; ++s) sum += p[s];
            // No weight on a non-empty state: every dyad stays empty.
            const double empty = p[kEmptyDyadState];
            table.nonEmpty = sum > 0 && std::isfinite(empty) ? std::clamp(1 - empty, 0.0, 1.0) : 0;
            table.logEmpty = std::log1p(-table.nonEmpty);
            double cumulative = 0;
            for (int s = 0; s < kNumNonEmptyDyadStates; ++s) {
                cumulative += sum > 0 ? p[s] / sum : 0;
                table.cumulative[s] = cumulative;
            }
            table.cumulative[kNumNonEmptyDyadStates - 1] = 1;
        }
}

void StreamedBlockDraw::drawClasses(CounterStream& stream, uint32_t N, UnsignedIntVector& Z,
                                    std::vector<uint32_t>& sizes) const {
    const uint32_t K = numOfClasses;
    sizes.assign(K, 0);
    for (uint32_t i = 0; i < N; ++i) {
        const double u = stream.uniform();
        const uint32_t k = static_cast<uint32_t>(
            std::upper_bound(classCumulative.begin(), classCumulative.end() - 1, u) -
            classCumulative.begin());
        ++sizes[k];
    }
    Z.resize(N);
    uint32_t next = 0;
    for (uint32_t k = 0; k < K; ++k)
        for (uint32_t c = 0; c < sizes[k]; ++c) Z[next++] = k;
}

template <class Place>
void StreamedBlockDraw::forNonEmptyDyads(CounterStream& stream, const BlockTable& table,
                                         uint64_t dyads, Place place) const {
    if (dyads == 0 || table.nonEmpty <= 0) return;
    if (table.nonEmpty >= 1) {
        for (uint64_t t = 0; t < dyads; ++t) place(t, stream.uniform());
        return;
    }
    // The number of empty dyads before the next non-empty one is geometric:
    // floor(log(U) / log(1 - p)) for a uniform U.
    uint64_t t = 0;
    for (;;) {
        const double gap = std::floor(std::log(stream.uniform()) / table.logEmpty);
        if (!(gap < static_cast<double>(dyads - t))) return;
        t += static_cast<uint64_t>(gap);
        if (t >= dyads) return;
        place(t, stream.uniform());
        ++t;
        if (t >= dyads) return;
    }
}

int StreamedBlockDraw::stateOf(const BlockTable& table, double u) const {
    int s = 0;
    while (s < kNumNonEmptyDyadStates - 1 && !(u < table.cumulative[s])) ++s;
    return s;
}

void StreamedBlockDraw::emit(int state, uint32_t i, uint32_t j, TieSink& sink) const {
    // The tie from i to j before the tie from j to i.
    const DyadState& drawn = kDyadStates[state];
    if (drawn.tieAToB != 0) sink.tie(i, j, drawn.tieAToB);
    if (drawn.tieBToA != 0) sink.tie(j, i, drawn.tieBToA);
}

void StreamedBlockDraw::drawTies(CounterStream& stream, const std::vector<uint32_t>& sizes,
                                 TieSink& sink) const {
    const uint32_t K = numOfClasses;
    std::vector<uint32_t> start(K, 0);
    for (uint32_t k = 1; k < K; ++k) start[k] = start[k - 1] + sizes[k - 1];
    for (uint32_t k = 0; k < K; ++k) {
        const uint32_t kN = sizes[k];
        for (uint32_t l = 0; l < k; ++l) {
            // Dyad t is (start_k + t / n_l, start_l + t % n_l), the first
            // vertex of class k.
            const uint32_t lN = sizes[l];
            const BlockTable& table = tables[static_cast<size_t>(k) * K + l];
            forNonEmptyDyads(stream, table, static_cast<uint64_t>(kN) * lN,
                             [&](uint64_t t, double u) {
                                 const uint32_t i = start[k] + static_cast<uint32_t>(t / lN);
                                 const uint32_t j = start[l] + static_cast<uint32_t>(t % lN);
                                 emit(stateOf(table, u), i, j, sink);
                             });
        }
        // Dyads of the block with itself, row by row: row a holds the pairs
        // (a, b) for b = a+1 .. n_k-1. The state table of a class with itself
        // is the same with the roles exchanged, so the smaller vertex goes
        // first.
        const BlockTable& table = tables[static_cast<size_t>(k) * K + k];
        const uint64_t dyads = kN < 2 ? 0 : static_cast<uint64_t>(kN) * (kN - 1) / 2;
        uint32_t row = 0;
        uint64_t rowStart = 0;  // index of the row's first dyad
        forNonEmptyDyads(stream, table, dyads, [&](uint64_t t, double u) {
            while (t >= rowStart + (kN - 1 - row)) {
                rowStart += kN - 1 - row;
                ++row;
            }
            const uint32_t i = start[k] + row;
            const uint32_t j = start[k] + row + 1 + static_cast<uint32_t>(t - rowStart);
            emit(stateOf(table, u), i, j, sink);
        });
    }
}

}  // namespace korvane
