#ifndef KORVANE_VAR_SIGNED_EFFICIENTEXCESSTRUSTPARAMETRICBOOSTRAPSAMPLER_H
#define KORVANE_VAR_SIGNED_EFFICIENTEXCESSTRUSTPARAMETRICBOOSTRAPSAMPLER_H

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
};

}  // namespace korvane

#endif
