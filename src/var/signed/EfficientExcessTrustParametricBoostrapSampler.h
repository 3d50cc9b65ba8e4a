#ifndef KORVANE_VAR_SIGNED_EFFICIENTEXCESSTRUSTPARAMETRICBOOSTRAPSAMPLER_H
#define KORVANE_VAR_SIGNED_EFFICIENTEXCESSTRUSTPARAMETRICBOOSTRAPSAMPLER_H

#include <cstdint>
#include <vector>

#include "util/VertexPairSet.h"
#include "var/signed/TieSetFiller.h"
#include "var/signed/ExcessTrustParametricBoostrapSampler.h"

namespace korvane {

// Draws the same networks' distribution as the dyad-by-dyad sampler without
// visiting every dyad: vertices are numbered class by class, and for every
// pair of class blocks one binomial draw gives the number of non-empty dyads,
// which are placed on distinct random dyads and given a non-empty state.
// The cost per sample grows with N plus the number of ties.
class EfficientExcessTrustParametricBoostrapSampler
    : public ExcessTrustParametricBoostrapSampler {
protected:
    EdgeSet currentNonzeroGraph;  // per vertex a: receivers b of ties a->b in this sample

public:
    EfficientExcessTrustParametricBoostrapSampler();
    ~EfficientExcessTrustParametricBoostrapSampler() override;

    void normalizeDyadProbs() override;
    void generateSample(EdgeList& Y, UnsignedIntVector& Z) override;
    void releaseSampleStorage() override;

protected:
    void moreInitialization() override;
    void generateSelfBlock(unsigned k, EdgeList& Y, unsigned kStartIndex, unsigned kN);
    void generateCrossBlock(unsigned k, unsigned l, EdgeList& Y, unsigned kStartIndex,
                            unsigned kN, unsigned lStartIndex, unsigned lN);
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
    // drawn; the ties go into currentNonzeroGraph at once when intoSets is
    // set, else into blockTies, which the block hands to setFiller.
    int appendDyad(unsigned k, unsigned l, int* dyad_ij, EdgeList& Y, unsigned i, unsigned j,
                   bool intoSets);

    // The dyads placed so far in the block being drawn, for the test whether
    // a candidate dyad was drawn already: one table lookup instead of two
    // tree searches in currentNonzeroGraph.
    VertexPairSet drawnDyads;
    std::vector<uint64_t> blockTies;  // sender << 32 | receiver, of the ties not yet in the sets
    // Fills currentNonzeroGraph; within generateSample on a helper thread
    // (when more than one thread is allowed), done before it returns.
    TieSetFiller setFiller{currentNonzeroGraph};
};

}  // namespace korvane

#endif
