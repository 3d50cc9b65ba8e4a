#ifndef KORVANE_VAR_SIGNED_STREAMEDBLOCKDRAW_H
#define KORVANE_VAR_SIGNED_STREAMEDBLOCKDRAW_H

#include <array>
#include <cstdint>
#include <vector>

#include "model/DataTypes.h"
#include "format/DyadStates.h"
#include "random/CounterStream.h"
#include "var/TieSink.h"

namespace korvane {

// Draws one network of the excess-trust mixture model block by block from a
// sample's own stream. Vertices are numbered class by class (each class a
// contiguous block); every dyad of a block pair is non-empty independently
// with the pair's probability, so the non-empty dyads are found by skipping
// over the empty ones with geometric gaps (exact, one uniform per non-empty
// dyad, no table of drawn dyads), and each is given its state with one
// uniform against the cumulative probabilities of the eight non-empty
// states. The cost is O(N + ties), the memory the tables alone.
class StreamedBlockDraw {
public:
    StreamedBlockDraw() = default;
    // alpha: the class proportions (normalised here); probs[k][l]: the
    // probabilities of the eight non-empty states given a non-empty dyad
    // (entries 0-7) and of the empty state (entry 8), for a dyad whose first
    // vertex is in class k.
    StreamedBlockDraw(const DoubleVector& alpha, const DyadProbabilityTable& probs);

    // The class of each of N vertices, one uniform each, against the
    // cumulative proportions; sizes[k] the vertices of class k. Then Z is
    // rewritten in class order (n_0 zeros, n_1 ones, ...), which is the
    // numbering of the blocks.
    void drawClasses(CounterStream& stream, uint32_t N, UnsignedIntVector& Z,
                     std::vector<uint32_t>& sizes) const;
    // The ties of every block pair, in the order (0,0), (1,0), (1,1), (2,0),
    // ... where the second class of a cross block is the smaller; within a
    // block by increasing dyad.
    void drawTies(CounterStream& stream, const std::vector<uint32_t>& sizes, TieSink& sink) const;

private:
    struct BlockTable {
        double nonEmpty = 0;  // probability that a dyad is not empty
        double logEmpty = 0;  // log(1 - nonEmpty), the geometric gaps' scale
        std::array<double, kNumNonEmptyDyadStates> cumulative{};  // of the states 0-7
    };
    // Visits the non-empty dyads of a block of `dyads` dyads: place(t, u)
    // with the dyad's index t and a uniform for its state.
    template <class Place>
    void forNonEmptyDyads(CounterStream& stream, const BlockTable& table, uint64_t dyads,
                          Place place) const;
    int stateOf(const BlockTable& table, double u) const;
    void emit(int state, uint32_t i, uint32_t j, TieSink& sink) const;

    uint32_t numOfClasses = 0;
    std::vector<double> classCumulative;  // of alpha, normalised, last entry 1
    std::vector<BlockTable> tables;       // [k * K + l]
};

}  // namespace korvane

#endif
