#ifndef KORVANE_VAR_SAMPLERSETTINGS_H
#define KORVANE_VAR_SAMPLERSETTINGS_H

#include "util/ConfigurationFile.h"

namespace korvane {

// The settings of a bootstrap (mode 2), each with its key in the
// configuration file, its default and its meaning. A value present in the
// file must lie in the range given; the table of docs/configuration.md shows
// the same defaults (a test compares them).
struct SamplerSettings {
    // Model_Type (any integer): must be 2, the bootstrap of the signed
    // excess-trust model.
    int modelType = 0;
    // Max_Num_Of_EM_Iterations (0 to INT_MAX): EM iterations of every refit
    // (all of them: a refit does not stop early).
    int maxNumOfEMIterations = 1000;
    // Max_Num_Of_E_Steps (0 to INT_MAX): fixed-point steps of one E-step.
    int maxNumOfESteps = 1;
    // Min_Tau, Min_Alpha (greater than 0, less than 1/K of the fitted
    // model): the floors of the refits' memberships and class proportions.
    double minTau = 1e-10;
    double minAlpha = 1e-6;
    // Tau_Precision, ParamPrecision (finite, at least 0): stored, unused.
    double tauPrecision = 1e-6;
    double paramPrecision = 1e-6;
    // Randomized_Init (0 to 3): the refits start from the true classes
    // (0), from half of them (1) or from random classes (2); or (3) they are
    // fitted over the distinct received-sign sums to convergence, from the
    // true classes' thresholds.
    int randomizedInit = 0;
    // Sampler_Stream (0 or 1): where the draws of the samples and of the
    // refits' random starts come from. 0: every sample has streams of its
    // own, from Sampler_Seed and the sample index alone, so a sample is the
    // same in any range, split over any jobs and on any number of threads.
    // 1: the one generator of the process seeded with FROM and TO, drawn
    // from as earlier versions did, which gives their samples and estimates
    // byte for byte (its consecutive draws are dependent: the samples of
    // large classes do not follow the model).
    int samplerStream = 0;
    // Sampler_Seed (0 to INT_MAX): the seed of the per-sample streams.
    int samplerSeed = 1;
    // Align_Classes (0 or 1; default 1 with Randomized_Init 3, else 0):
    // after each refit, renumber its classes by the matching to the
    // generating classes that maximises the expected number of vertices
    // whose class agrees, before its estimates are written.
    int alignClasses = 0;
    // Refit_Samples (0 or 1): 1 draws the samples and refits them; 0 only
    // draws them (OUTDIR/samples, no OUTDIR/estimates), for checking the fit
    // against networks simulated from it (korvane-summary gof).
    int refitSamples = 1;
    bool refitsSamples() const { return refitSamples != 0; }
    // Not read: one run per refit, and the floor of theta, which the model
    // stores without using (a defined value keeps the refit free of
    // uninitialised reads).
    int numOfEMRuns = 1;
    double minPi = 1e-10;

    static constexpr int kCounterStreams = 0;
    static constexpr int kFromToGenerator = 1;
    bool perSampleStreams() const { return samplerStream == kCounterStreams; }

    // Takes every setting of the file read, checked against its range, or
    // its default when the file has none; the floors below 1/K of the fitted
    // model's numOfClasses when it is not 0. Throws UnusableInput, with the
    // problems printed, when the model type is not 2 or a value lies outside
    // its range.
    void read(ConfigurationFile& file, unsigned numOfClasses);
    // Throws UnusableInput, with the reason printed, when Randomized_Init
    // names no start.
    void requireKnownStart(const ConfigurationFile& file, const char* fileName) const;
};

}  // namespace korvane

#endif
