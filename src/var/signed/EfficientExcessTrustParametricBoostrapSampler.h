#ifndef KORVANE_VAR_SIGNED_EFFICIENTEXCESSTRUSTPARAMETRICBOOSTRAPSAMPLER_H
#define KORVANE_VAR_SIGNED_EFFICIENTEXCESSTRUSTPARAMETRICBOOSTRAPSAMPLER_H

#include <cstdint>
#include <vector>

#include "util/VertexPairSet.h"
#include "var/signed/ExcessTrustParametricBoostrapSampler.h"
#include "var/signed/StreamedBlockDraw.h"

namespace korvane {

// Draws the same networks' distribution as the dyad-by-dyad sampler without
// visiting every dyad: vertices are numbered class by class, and for every
// pair of class blocks one binomial draw gives the number of non-empty dyads,
// which are placed on distinct random dyads and given a non-empty state.
// The cost per sample grows with N plus the number of ties.
//
// generateSample draws from the process's one generator as earlier versions
// did (their samples, byte for byte); drawSample from a sample's own stream
// (see StreamedBlockDraw).
class EfficientExcessTrustParametricBoostrapSampler : public ExcessTrustParametricBoostrapSampler {
public:
    EfficientExcessTrustParametricBoostrapSampler();
    ~EfficientExcessTrustParametricBoostrapSampler() override;

    void normalizeDyadProbs() override;
    void generateSample(EdgeList& Y, UnsignedIntVector& Z) override;
    void drawSample(CounterStream& stream, UnsignedIntVector& Z, TieSink& ties) override;
    void releaseSampleStorage() override;

protected:
    void moreInitialization() override;
    void generateSelfBlock(unsigned k, EdgeList& Y, unsigned kStartIndex, unsigned kN);
    void generateCrossBlock(unsigned k, unsigned l, EdgeList& Y, unsigned kStartIndex, unsigned kN,
                            unsigned lStartIndex, unsigned lN);
    int generateDyadicValue(unsigned k, unsigned l, int*& dyad_ij, EdgeList& Y, unsigned i,
                            unsigned j);

private:
    // Places count non-empty dyads of the class pair (k, l) on distinct
    // random vertex pairs of the two blocks and draws their states. Within
    // one block (sameBlock) a pair must be two vertices; two blocks do not
    // overlap.
    void placeDyads(unsigned k, unsigned l, EdgeList& Y, unsigned kStartIndex, unsigned kN,
                    unsigned lStartIndex, unsigned lN, uint64_t count, bool sameBlock);
    // Draws a dyad's state and appends its ties to Y, marking the dyad as
    // drawn.
    int appendDyad(unsigned k, unsigned l, int* dyad_ij, EdgeList& Y, unsigned i, unsigned j);

    // The dyads placed so far in the block being drawn, for the test whether
    // a candidate dyad was drawn already.
    VertexPairSet drawnDyads;
    // The tables of the draws from a sample's stream, made with the
    // probabilities; only read while samples are drawn, on any threads.
    StreamedBlockDraw streamedDraw;
};

}  // namespace korvane

#endif
