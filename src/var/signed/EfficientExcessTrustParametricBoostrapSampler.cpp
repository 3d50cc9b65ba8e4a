#include "var/signed/EfficientExcessTrustParametricBoostrapSampler.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <Rmath.h>

namespace korvane {

namespace {

// A uniform on (0, 1) mapped to a vertex of a block of size n; the bound
// guards against a product that rounds up to n in very large blocks.
uint32_t pickInBlock(uint32_t start, uint32_t n, double u) {
    uint32_t offset = static_cast<uint32_t>(std::floor(n * u));
    if (offset >= n) offset = n - 1;
    return start + offset;
}

// A dyad is the unordered pair of its vertices: the drawn-dyad table holds it
// as the pair (smaller, larger).
bool dyadIn(const VertexPairSet& dyads, uint32_t i, uint32_t j) {
    return i < j ? dyads.contains(i, j) : dyads.contains(j, i);
}

void addDyad(VertexPairSet& dyads, uint32_t i, uint32_t j) {
    if (i < j)
        dyads.insert(i, j);
    else
        dyads.insert(j, i);
}

}  // namespace

EfficientExcessTrustParametricBoostrapSampler::EfficientExcessTrustParametricBoostrapSampler() {}

EfficientExcessTrustParametricBoostrapSampler::~EfficientExcessTrustParametricBoostrapSampler() {}

void EfficientExcessTrustParametricBoostrapSampler::moreInitialization() {
    streamedDraw = StreamedBlockDraw(alpha, dyadProbs);
}

void EfficientExcessTrustParametricBoostrapSampler::releaseSampleStorage() {
    drawnDyads.release();
}

void EfficientExcessTrustParametricBoostrapSampler::drawSample(CounterStream& stream,
                                                               UnsignedIntVector& Z,
                                                               TieSink& ties) {
    std::vector<uint32_t> sizes;
    streamedDraw.drawClasses(stream, numOfVertices, Z, sizes);
    streamedDraw.drawTies(stream, sizes, ties);
}

void EfficientExcessTrustParametricBoostrapSampler::normalizeDyadProbs() {
    for (uint32_t k = 0; k < numOfClasses; ++k) {
        for (uint32_t l = 0; l < numOfClasses; ++l) {
            DyadStateProbabilities& probs = dyadProbs[k][l];
            double sum = 0;
            for (int s = 0; s < kNumNonEmptyDyadStates; ++s) sum += probs[s];
            // All non-empty weights underflowed: the dyad is always empty, the
            // binomial draw gives no dyad, and the states are never drawn.
            if (sum <= 0) continue;
            for (int s = 0; s < kNumNonEmptyDyadStates; ++s) probs[s] /= sum;
        }
    }
}

void EfficientExcessTrustParametricBoostrapSampler::generateSample(EdgeList& Y,
                                                                   UnsignedIntVector& Z) {
    const uint32_t N = numOfVertices;
    const uint32_t K = numOfClasses;
    std::vector<double> classProbs(alpha.begin(), alpha.end());
    std::vector<int> classSizes(K, 0);

    // The order of draws is part of the output: the class sizes, then block
    // by block a binomial count followed by the placement and state draws.
    rmultinom(static_cast<int>(N), classProbs.data(), static_cast<int>(K), classSizes.data());

    std::vector<uint32_t> start(K, 0);
    Z.assign(N, 0);
    uint32_t next = 0;
    for (uint32_t k = 0; k < K; ++k) {
        start[k] = next;
        for (int c = 0; c < classSizes[k]; ++c) Z[next++] = k;
    }

    Y.clear();

    for (uint32_t k = 0; k < K; ++k) {
        const uint32_t kN = static_cast<uint32_t>(classSizes[k]);
        for (uint32_t l = 0; l < k; ++l)
            generateCrossBlock(k, l, Y, start[k], kN, start[l],
                               static_cast<uint32_t>(classSizes[l]));
        generateSelfBlock(k, Y, start[k], kN);
    }
}

void EfficientExcessTrustParametricBoostrapSampler::generateSelfBlock(unsigned k, EdgeList& Y,
                                                                      unsigned kStartIndex,
                                                                      unsigned kN) {
    const uint64_t size = kN < 2 ? 0 : static_cast<uint64_t>(kN) * (kN - 1) / 2;
    const double nonEmpty = 1 - dyadProbs[k][k][kEmptyDyadState];
    const uint64_t numNonEmpty = static_cast<uint64_t>(rbinom(static_cast<double>(size), nonEmpty));
    placeDyads(k, k, Y, kStartIndex, kN, kStartIndex, kN, numNonEmpty, true);
}

void EfficientExcessTrustParametricBoostrapSampler::generateCrossBlock(
    unsigned k, unsigned l, EdgeList& Y, unsigned kStartIndex, unsigned kN, unsigned lStartIndex,
    unsigned lN) {
    const uint64_t size = static_cast<uint64_t>(kN) * lN;
    const double nonEmpty = 1 - dyadProbs[k][l][kEmptyDyadState];
    const uint64_t numNonEmpty = static_cast<uint64_t>(rbinom(static_cast<double>(size), nonEmpty));
    placeDyads(k, l, Y, kStartIndex, kN, lStartIndex, lN, numNonEmpty, false);
}

void EfficientExcessTrustParametricBoostrapSampler::placeDyads(unsigned k, unsigned l, EdgeList& Y,
                                                               unsigned kStartIndex, unsigned kN,
                                                               unsigned lStartIndex, unsigned lN,
                                                               uint64_t count, bool sameBlock) {
    std::vector<int> counts(kNumNonEmptyDyadStates, 0);
    int* dyad_ij = counts.data();
    // A candidate pair of this block can only be a dyad of this block, and
    // every block is drawn once. So the test needs the dyads placed here
    // only, in a table sized for them. A count beyond any
    // memory (probabilities near 1 in a huge block) grows it as it fills.
    drawnDyads.reset(static_cast<std::size_t>(std::min<uint64_t>(count, uint64_t(1) << 24)));
    for (uint64_t m = 0; m < count; ++m) {
        uint32_t i = 0;
        uint32_t j = 0;
        // Redraw until the pair is a dyad not drawn yet in this sample; the
        // i uniform comes before the j uniform.
        do {
            const double u1 = runif(0, 1);
            const double u2 = runif(0, 1);
            i = pickInBlock(kStartIndex, kN, u1);
            j = pickInBlock(lStartIndex, lN, u2);
        } while ((sameBlock && i == j) || dyadIn(drawnDyads, i, j));
        appendDyad(k, l, dyad_ij, Y, i, j);
    }
}

int EfficientExcessTrustParametricBoostrapSampler::generateDyadicValue(unsigned k, unsigned l,
                                                                       int*& dyad_ij, EdgeList& Y,
                                                                       unsigned i, unsigned j) {
    return appendDyad(k, l, dyad_ij, Y, i, j);
}

int EfficientExcessTrustParametricBoostrapSampler::appendDyad(unsigned k, unsigned l, int* dyad_ij,
                                                              EdgeList& Y, unsigned i, unsigned j) {
    rmultinom(1, dyadProbs[k][l].data(), kNumNonEmptyDyadStates, dyad_ij);
    int state = kEmptyDyadState;
    for (int s = 0; s < kNumNonEmptyDyadStates; ++s)
        if (dyad_ij[s] != 0) {
            state = s;
            break;
        }

    // The tie from i to j is appended before the tie from j to i.
    auto addTie = [&](uint32_t from, uint32_t to, int value) {
        Y.push_back(Edge{from, to, value});
        addDyad(drawnDyads, from, to);
    };
    // With the eight non-empty states to draw from, none drawn leaves the
    // empty state, which adds no tie.
    const DyadState& drawn = kDyadStates[state];
    if (drawn.tieAToB != 0) addTie(i, j, drawn.tieAToB);
    if (drawn.tieBToA != 0) addTie(j, i, drawn.tieBToA);
    return state;
}

}  // namespace korvane
