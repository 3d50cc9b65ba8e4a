#ifndef KORVANE_VAR_PARAMETRICBOOSTRAPSAMPLER_H
#define KORVANE_VAR_PARAMETRICBOOSTRAPSAMPLER_H

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "results/ConvergenceAccount.h"
#include "em/FitLoop.h"
#include "results/RunRecord.h"
#include "model/DataTypes.h"
#include "model/DegreeModel.h"
#include "model/signed/BootstrapNRMMExcessTrustModel.h"
#include "random/CounterStream.h"
#include "var/ClassAlignment.h"
#include "var/GroupedRefit.h"
#include "var/HeldSampleStatistics.h"
#include "var/LostSampleFiles.h"
#include "var/SamplerSettings.h"
#include "var/TieSink.h"

namespace korvane {

class RefitPipeline;
class ThreadShare;

// Parametric bootstrap of a fitted mixture model: draws synthetic networks
// from the fitted parameters, writes each with its true memberships, refits
// the model to every written sample and writes the refit's estimates.
// Subclasses know the model: they read the fitted model file and draw one
// network. Its settings are members of its own (a protected base), read by
// name where they are used; configure reads them.
class ParametricBoostrapSampler : protected SamplerSettings {
protected:
    uint32_t numOfVertices;
    uint32_t numOfClasses;
    DoubleVector alpha;
    BootstrapNRMMExcessTrustModel* model;  // refit model, owned; none until configure

public:
    using SamplerSettings::refitsSamples;

    ParametricBoostrapSampler();
    virtual ~ParametricBoostrapSampler();

    virtual void setParameters(const char* modelFilename, const char* delim) = 0;
    virtual void printModel2File(std::ofstream& modelFile) = 0;
    virtual void normalizeDyadProbs();
    virtual void generateSample(EdgeList& Y, UnsignedIntVector& Z) = 0;
    // Draws one network from a sample's own stream: the class of every
    // vertex into Z, then its ties, as they are drawn, into ties, the ties of
    // one dyad one after the other. Draws
    // nothing from the process's generator, so samples may be drawn on any
    // thread in any order.
    virtual void drawSample(CounterStream& stream, UnsignedIntVector& Z, TieSink& ties) = 0;
    // The stream of sample sampleIndex for the given purpose, from the seed
    // of the configuration (Sampler_Seed).
    CounterStream sampleStream(uint64_t sampleIndex, StreamPurpose purpose) const {
        return CounterStream(static_cast<uint64_t>(samplerSeed), sampleIndex, purpose);
    }
    // Whether the samples come from per-sample streams (Sampler_Stream 0, the
    // default) rather than the process's generator seeded with FROM and TO.
    bool drawsPerSample() const { return perSampleStreams(); }
    // Whether the refits are fitted over the groups without a row of tau per
    // vertex: Randomized_Init 3 with per-sample streams (with the one
    // generator they expand tau as earlier versions did, whose bounds they
    // give to the last digit).
    bool compactRefits() const { return randomizedInit == 3 && drawsPerSample(); }
    // Frees the working storage that drawing a sample uses and the last one
    // left behind; the next sample sets it up again. Called once the samples
    // of a range are drawn.
    virtual void releaseSampleStorage() {}
    virtual void initializeModelParameters() = 0;
    // Throws UnusableInput, with the sizes on standard error, when the
    // samples and refits of the fitted model, drawn and refitted as
    // configured, cannot fit in the memory the process may have; called by
    // configure. Nothing to check by default.
    virtual void refuseConfiguredBeyondMemory() const {}

    void configure(const char* configurationFilename, const char* delim);
    // The same with the settings given instead of read (a library caller's;
    // it checks their ranges).
    void configure(const SamplerSettings& settings);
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
    // What generateSamples and then estimateSamples do, with beforeEstimates
    // run between the two (it makes the estimate directory; when it returns
    // false no estimate is written and false is returned). When the refits'
    // starts draw nothing and cores are spare, each refit begins as soon as
    // its sample's files are written, on the cores the drawing leaves; every
    // file and every message is the same as in the two calls.
    bool bootstrapSamples(unsigned fromSampleIndex, unsigned toSampleIndex,
                          const std::string& sampleDirectory, const std::string& estimateDirectory,
                          unsigned outputPrecision, bool isIterationFixed,
                          const std::function<bool()>& beforeEstimates);

    // What the refit of one sample gives when it is made in memory
    // (refitInMemory): what mode 2 writes for it, as values and as the text
    // of its files.
    struct HeldRefit {
        unsigned sampleIndex = 0;
        bool refitted = false;   // a refit was made: it has a record and a table line
        bool estimated = false;  // its bound can be a result: mode 2 writes its estimate
        double bound = 0;
        double icl = 0;
        DoubleVector alpha;
        DoubleVector excessTrustTheta;
        double negDenTheta = 0;
        double negRecTheta = 0;
        double posRecTheta = 0;
        RunRecord record;
        bool matched = false;  // its classes were matched to the generating ones
        ClassMatching matching;
        std::string estimateText;  // parameters<s>.txt, when estimated
        std::string refitLine;     // its line of refits.tsv, when refitted
        std::string messages;      // what standard error says of it
    };
    // Refits the samples fromSampleIndex..toSampleIndex as bootstrapSamples
    // refits them, with the per-sample streams (Sampler_Stream 0), but each
    // drawn in memory on the thread that refits it: no file is written or
    // read. Every refit is handed to take in sample order, and counted in
    // the convergence account.
    void refitInMemory(unsigned fromSampleIndex, unsigned toSampleIndex, unsigned outputPrecision,
                       const std::function<void(HeldRefit&)>& take);

    // Called before every iteration of a refit (nothing by default): a
    // library caller's stop, which ends the refits by throwing.
    void setRefitCheck(std::function<void()> check) { refitCheck = std::move(check); }

    // Threads the refits may use; 0, the default, chooses them from the
    // cores, KORVANE_THREADS and the memory.
    void setThreadBudget(int threads) { threadBudget = threads; }

    // True once a sample, parameter or job-time file could not be written, or
    // a sample could not be estimated; the driver then ends with a failure
    // status so that a batch script sees the loss.
    bool hasLostOutput() const { return lostOutput; }

    // Writes the account of the refits made so far (nothing when none was).
    void writeConvergenceAccount(std::ostream& out) const;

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
    // Writes the fitted parameters the samples are drawn from: alpha.txt and
    // Theta.txt.
    void writeFittedParameters(const std::string& directory, unsigned outputPrecision);
    // Writes the Z and Y files of one sample; false when one was lost, which
    // is then recorded in lostSamples.
    bool writeSample(const std::string& directory, uint64_t sampleIndex, const EdgeList& Y,
                     const UnsignedIntVector& Z);
    // Draws sample sampleIndex from its own stream straight into its Y file,
    // then writes its Z file; false when one was lost (recorded as above).
    bool drawAndWriteSample(const std::string& directory, uint64_t sampleIndex);
    // Draws and writes the samples from their own streams, on as many
    // threads as are allowed, with the messages in sample order.
    void drawSampleRange(uint64_t firstSampleIndex, uint64_t numOfSamples,
                         const std::string& directory);
    // The samples of this process whose files are incomplete: not refitted.
    LostSampleFiles lostSamples;
    // The statistics of the samples drawn from their own streams, which
    // their refits take instead of reading the network files back.
    HeldSampleStatistics heldStatistics;
    // What one refit leaves for its parameter file, the job-time log and the
    // failure flag.
    struct SampleRefit {
        bool started = false;       // the refit's start ran (console format switched)
        bool logTime = false;       // the estimate was made: it gets a job-time line
        bool lost = false;          // the sample could not be estimated
        std::string unwrittenFile;  // set: its file that was not written completely
        double cpuSeconds = 0;      // of the refit's own thread, for the job-time line
        RunRecord record;           // for the refit table and the account
        double bestCLL = 0;
        double bestICL = 0;
        std::unique_ptr<BootstrapNRMMExcessTrustModel> estimate;  // its parameters, when made
        // How its classes were matched to the generating ones (Align_Classes);
        // none when they were not.
        std::unique_ptr<ClassMatching> matching;
        std::string diagnostics;  // the refit's failed conditions, for standard error
    };
    // Loads and refits one sample on the given refit model.
    SampleRefit refitSample(BootstrapNRMMExcessTrustModel* refit, unsigned sampleIndex,
                            const std::string& inputDirectory, bool isIterationFixed);
    // Draws one sample from its own stream into memory and refits it on the
    // given refit model.
    SampleRefit refitDrawnSample(BootstrapNRMMExcessTrustModel* refit, unsigned sampleIndex,
                                 bool isIterationFixed);
    // The refit of a sample whose network the refit model holds, with its
    // true classes Z, begun at startSeconds of the thread's processor time.
    void refitLoadedSample(BootstrapNRMMExcessTrustModel* refit, unsigned sampleIndex,
                           const UnsignedIntVector& Z, bool isIterationFixed, double startSeconds,
                           SampleRefit& result);
    // Makes the refit model of the settings.
    void makeRefitModel();
    // Whether the sample can be refitted at all: a refit model, a fitted
    // model read and both of the sample's files written; else result says why
    // not.
    bool canRefit(const BootstrapNRMMExcessTrustModel* refit, unsigned sampleIndex,
                  SampleRefit& result) const;
    // Reads the true classes of the sample's N vertices (N = Z.size()) from
    // its Z file into Z; false when the file does not match the network file
    // or holds a class that is no class of the model. A file that cannot be
    // opened, or lines missing, leave their classes at 0.
    bool readMemberships(const std::string& zPath, const std::string& yPath, unsigned sampleIndex,
                         UnsignedIntVector& Z) const;
    // Writes the sample's parameter file and its job-time line, and records
    // a loss.
    void finishSample(unsigned sampleIndex, const SampleRefit& result,
                      const std::string& outputDirectory, unsigned outputPrecision);
    // Refits count samples from fromSampleIndex on the given number of
    // threads (at least 2), which share the cores of `share`; false when the
    // pipeline that feeds them was abandoned.
    bool refitInParallel(unsigned fromSampleIndex, long count, const std::string& inputDirectory,
                         const std::string& outputDirectory, unsigned outputPrecision,
                         bool isIterationFixed, int threads, int spare, ThreadShare& share);
    // Makes a refit of a sample on a model (refitSample, refitDrawnSample).
    using RefitOne = std::function<SampleRefit(BootstrapNRMMExcessTrustModel*, unsigned)>;
    // Takes a refit in sample order, with its messages.
    using RefitTaken = std::function<void(unsigned, SampleRefit&, const std::string&)>;
    // What refitInParallel does, the refits made by refitOne and handed to
    // taken; false as there.
    bool refitSideBySide(unsigned fromSampleIndex, long count, int threads, int spare,
                         ThreadShare& share, const RefitOne& refitOne, const RefitTaken& taken);
    // The threads the refits may use (see setThreadBudget).
    int refitThreads() const;
    // One call of bootstrapSamples: its samples, where they and their
    // estimates go, how they are refitted, and what runs between the two.
    struct BootstrapJob {
        unsigned fromSampleIndex;
        unsigned toSampleIndex;
        long count;
        const std::string& sampleDirectory;
        const std::string& estimateDirectory;
        unsigned outputPrecision;
        bool isIterationFixed;
        const std::function<bool()>& beforeEstimates;
    };
    // Whether refits may begin before the last of count samples is drawn,
    // on threads of their own beside the drawing's.
    bool refitsMayBeginEarly(long count, int threads, int besideDrawing) const;
    // Draws every sample, then refits them.
    bool drawThenRefit(const BootstrapJob& job);
    // Refits every sample as soon as its files are written: threads refits
    // side by side (each with spare threads for its step searches) on the
    // budget's threads that the drawing's leave.
    bool drawBesideRefits(const BootstrapJob& job, int budget, int threads, int spare, int drawing);
    // Draws every sample with the drawing's threads counted as busy in share.
    void drawOnItsCores(const BootstrapJob& job, ThreadShare& share, int drawing);
    int threadBudget = 0;
    std::function<void()> refitCheck;
    // Set while refits run beside the drawing of their samples.
    RefitPipeline* pipeline = nullptr;
    // Set (above 0) while refits run beside the drawing: the threads the
    // drawing of per-sample streams may use at most.
    int drawingThreadCap = 0;
    // outcome, when given, takes how the refit's iterations ended.
    // sampleIndex names the stream of a random start. With compact given
    // (a refit over the groups only, see compactRefits) the refit forms no
    // rows of tau: compact takes its bound and its class counts.
    void fitSample(BootstrapNRMMExcessTrustModel& refit, const UnsignedIntVector& Z,
                   DegreeModel* bestModel, double& bestCLL, double& bestICL, bool isIterationFixed,
                   FitOutcome* outcome = nullptr, uint64_t sampleIndex = 0,
                   CompactGroupedRefit* compact = nullptr);
    FitOutcome runRefit(BootstrapNRMMExcessTrustModel& refit, const UnsignedIntVector& Z,
                        bool stopOnConvergence, uint64_t sampleIndex,
                        CompactGroupedRefit* compact = nullptr);

    // Starts the refit model as randomizedInit says, a random start from the
    // sample's own stream when the samples have one; false when no start
    // matches it.
    bool startRefit(BootstrapNRMMExcessTrustModel& refit, const UnsignedIntVector& Z,
                    uint64_t sampleIndex);
    // The EM iterations of a refit, with its trace; with the convergence test
    // it stops once the bound's relative change is small.
    FitOutcome runRefitIterations(BootstrapNRMMExcessTrustModel& refit, bool stopOnConvergence);
    // Writes the sample's parameter file, unless its bound cannot be a
    // result, which is reported instead; counts the refit in the account.
    void writeEstimate(unsigned sampleIndex, const SampleRefit& result,
                       const std::string& outputDirectory, unsigned outputPrecision);
    // Counts the refit in the account; why its bound cannot be a result, or
    // null when it can.
    const char* countRefit(const SampleRefit& result);
    // The lines of a parameter file: bound and ICL, then the parameters.
    static void writeEstimateLines(std::ostream& out, const SampleRefit& result,
                                   unsigned outputPrecision);
    // The refit as it is handed out of refitInMemory.
    HeldRefit heldRefit(unsigned sampleIndex, const SampleRefit& result, unsigned outputPrecision);
    // Appends the refit's line to the refit table of the estimate directory.
    void appendRefitTableLine(const std::string& outputDirectory, const RunRecord& record,
                              const ClassMatching* matching, unsigned outputPrecision);
    // Made when the refits begin, with their iteration settings.
    std::unique_ptr<ConvergenceAccount> refitAccount;
};

}  // namespace korvane

#endif
