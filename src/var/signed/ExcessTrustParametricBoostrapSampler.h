#ifndef KORVANE_VAR_SIGNED_EXCESSTRUSTPARAMETRICBOOSTRAPSAMPLER_H
#define KORVANE_VAR_SIGNED_EXCESSTRUSTPARAMETRICBOOSTRAPSAMPLER_H

#include "format/DyadStates.h"
#include <string>

#include "var/BootstrapMemory.h"
#include "var/ParametricBoostrapSampler.h"
#include "var/signed/FittedModelFile.h"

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
    DyadProbabilityTable dyadProbs;

public:
    ExcessTrustParametricBoostrapSampler();
    ~ExcessTrustParametricBoostrapSampler() override;

    void setParameters(const char* modelFilename, const char* delim) override;
    // What setParameters does once the file is read: the samples are drawn
    // from fitted, and modelFilename names it in the messages.
    void useFittedModel(const FittedExcessTrustModel& fitted, const char* modelFilename);
    void printModel2File(std::ofstream& modelFile) override;
    void generateSample(EdgeList& Y, UnsignedIntVector& Z) override;
    // Dyad by dyad from the stream: one uniform per vertex for its class
    // (against the cumulative proportions), then one per dyad in the order
    // (1,0), (2,0), (2,1), ... for its state among the nine. O(N^2): the
    // block sampler's independent counterpart in tests.
    void drawSample(CounterStream& stream, UnsignedIntVector& Z, TieSink& ties) override;
    void initializeModelParameters() override;

    // The expected number of ties of one sample, from the fitted parameters
    // (0 until they are read).
    double expectedTiesPerSample() const { return expectedTies; }

protected:
    virtual void moreInitialization();

private:
    // Fills dyadProbs from the parameters; throws UnusableInput, having
    // named the file, when a weight overflows. The pair (l, k) takes the
    // weights of (k, l), k >= l, with the two vertices' roles exchanged.
    void computeDyadProbabilities(const char* modelFilename);
    // From the dyad-state probabilities before any normalisation: per dyad
    // of the classes (k, l) one tie in states 0 to 3 and two in states 4 to
    // 7; over the classes drawn with alpha and the N(N-1)/2 dyads.
    double computeExpectedTies() const;
    // Throws UnusableInput (status -1) when the class tables, the sample or
    // the refit of the fitted model cannot fit in the memory the process
    // may have; the ties are not counted while unknown (negative).
    // plan: how the samples will be drawn and refitted (before the
    // configuration is read, the lightest of all).
    void refuseBeyondMemory(const char* modelFilename, double ties,
                            const BootstrapPlan& plan) const;
    // Throws UnusableInput, having said why, when a sample may hold more ties
    // than a network can (2^32 - 1).
    void refuseBeyondTieCount(const char* modelFilename, double ties) const;
    // Checks again once the configuration says how the samples are drawn
    // and refitted.
    void refuseConfiguredBeyondMemory() const override;

    std::string fittedModelFileName;  // of the last setParameters

    double expectedTies = 0;
};

}  // namespace korvane

#endif
