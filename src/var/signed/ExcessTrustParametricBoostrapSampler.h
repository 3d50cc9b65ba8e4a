#ifndef KORVANE_VAR_SIGNED_EXCESSTRUSTPARAMETRICBOOSTRAPSAMPLER_H
#define KORVANE_VAR_SIGNED_EXCESSTRUSTPARAMETRICBOOSTRAPSAMPLER_H

#include "var/ParametricBoostrapSampler.h"

namespace korvane {

// Sampler of the signed excess-trust mixture model: reads a fitted model file,
// builds the nine dyad-state probabilities of every ordered class pair and
// draws networks vertex by vertex and dyad by dyad.
class ExcessTrustParametricBoostrapSampler : public ParametricBoostrapSampler {
protected:
    DoubleVector excessTrustTheta;
    double negDenTheta;
    double negRecTheta;
    double posRecTheta;

public:
    ExcessTrustParametricBoostrapSampler();
    ~ExcessTrustParametricBoostrapSampler() override;

    void setParameters(const char* modelFilename, const char* delim) override;
    void printModel2File(std::ofstream& modelFile) override;
    void generateSample(EdgeList& Y, UnsignedIntVector& Z) override;
    void initializeModelParameters() override;

protected:
    virtual void moreInitialization();

private:
    // Fills dyadProbs from the parameters; stops the process, naming the
    // file, when a weight overflows.
    void computeDyadProbabilities(const char* modelFilename);
    void releaseDyadProbs();
};

}  // namespace korvane

#endif
