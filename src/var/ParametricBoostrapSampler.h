#ifndef KORVANE_VAR_PARAMETRICBOOSTRAPSAMPLER_H
#define KORVANE_VAR_PARAMETRICBOOSTRAPSAMPLER_H

#include <cstdint>
#include <fstream>
#include <string>

#include "model/DataTypes.h"
#include "model/DegreeModel.h"

namespace korvane {

// Parametric bootstrap of a fitted mixture model: draws synthetic networks
// from the fitted parameters, writes each with its true memberships, refits
// the model to every written sample and writes the refit's estimates.
// Subclasses know the model: they read the fitted model file and draw one
// network.
class ParametricBoostrapSampler {
protected:
    uint32_t numOfVertices;
    uint32_t numOfClasses;
    DoubleVector alpha;
    DoublePointerMatrix dyadProbs;  // [k][l] -> nine state probabilities, owned by subclasses
    DegreeModel* model;             // refit model, owned
    int modelType;
    double minTau;
    double minAlpha;
    double minPi;
    int numOfEMRuns;
    int maxNumOfEMIterations;
    int maxNumOfESteps;
    double tauPrecision;
    double paramPrecision;
    int randomizedInit;

public:
    ParametricBoostrapSampler();
    virtual ~ParametricBoostrapSampler();

    virtual void setParameters(const char* modelFilename, const char* delim) = 0;
    virtual void printModel2File(std::ofstream& modelFile) = 0;
    virtual void normalizeDyadProbs();
    virtual void generateSample(EdgeList& Y, UnsignedIntVector& Z) = 0;
    // Frees the working storage that drawing a sample uses and the last one
    // left behind; the next sample sets it up again. Called once the samples
    // of a range are drawn.
    virtual void releaseSampleStorage() {}
    virtual void initializeModelParameters() = 0;

    void configure(const char* configurationFilename, const char* delim);
    void generateSamples(unsigned fromSampleIndex, unsigned toSampleIndex,
                         const char* outputDirectory, unsigned outputPrecision);
    void generateSamples(unsigned numOfSamples, const char* outputDirectory,
                         unsigned outputPrecision);
    void estimateSamples(unsigned fromSampleIndex, unsigned toSampleIndex,
                         const std::string& inputDirectory, const std::string& outputDirectory,
                         unsigned outputPrecision, bool isIterationFixed);
    void estimateSample(unsigned sampleIndex, const std::string& inputDirectory,
                        const std::string& outputDirectory, unsigned outputPrecision,
                        bool isIterationFixed);

    // True once a sample, parameter or job-time file could not be written, or
    // a sample could not be estimated; the driver then ends with a failure
    // status so that a batch script sees the loss.
    bool hasLostOutput() const { return lostOutput; }

protected:
    void getBestEMRun(const UnsignedIntVector& Z, DegreeModel* bestModel, double& bestCLL,
                      double& bestICL);
    void getBestEMRunWithFixedIterations(const UnsignedIntVector& Z, DegreeModel* bestModel,
                                         double& bestCLL, double& bestICL);
    void runEM(const UnsignedIntVector& Z);
    void runEMWithFixedIterations(const UnsignedIntVector& Z);

    bool lostOutput;

private:
    // Draws and writes numOfSamples samples numbered from firstSampleIndex.
    void generateSampleRange(uint64_t firstSampleIndex, uint64_t numOfSamples,
                             const char* outputDirectory, unsigned outputPrecision);
    // Writes the Z and Y files of one sample; false when one was lost.
    bool writeSample(const std::string& directory, uint64_t sampleIndex, const EdgeList& Y,
                     const UnsignedIntVector& Z) const;
    // What one refit leaves for the job-time log and the failure flag.
    struct SampleRefit {
        bool started = false;  // the refit's start ran (console format switched)
        bool logTime = false;  // the estimate was made: it gets a job-time line
        bool lost = false;     // an estimate or a file of this sample was lost
        double cpuSeconds = 0;
    };
    // Loads, refits and writes the parameter file of one sample on the given
    // refit model.
    SampleRefit refitSample(DegreeModel* refit, unsigned sampleIndex,
                            const std::string& inputDirectory,
                            const std::string& outputDirectory, unsigned outputPrecision,
                            bool isIterationFixed);
    // Appends the sample's job-time line and records a loss.
    void finishSample(unsigned sampleIndex, const SampleRefit& result,
                      const std::string& outputDirectory);
    void fitSample(DegreeModel* refit, const UnsignedIntVector& Z, DegreeModel* bestModel,
                   double& bestCLL, double& bestICL, bool isIterationFixed);
    void runRefit(DegreeModel* refit, const UnsignedIntVector& Z, bool stopOnConvergence);
    // Starts the refit model as randomizedInit says; false when no start
    // matches it.
    bool startRefit(DegreeModel* refit, const UnsignedIntVector& Z);
    // The EM iterations of a refit, with its trace; with the convergence test
    // it stops once the bound's relative change is small.
    void runRefitIterations(DegreeModel* refit, bool stopOnConvergence);
};

}  // namespace korvane

#endif
