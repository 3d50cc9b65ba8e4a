#ifndef KORVANE_EM_EMENGINE_H
#define KORVANE_EM_EMENGINE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "network/EngineSettings.h"
#include "network/LoadedNetwork.h"
#include "em/FitLoop.h"
#include "results/RunRecord.h"
#include "results/StudyFiles.h"
#include "model/signed/NRMMExcessTrustModel.h"

namespace korvane {

// Drives the estimation of one mixture model: owns the model of the
// network it is given, runs single EM runs and the multi-start estimation
// whose best run is merged into result files shared by many invocations.
// Its settings are those of the network (LoadedNetwork), read by name where
// they are used.
class EMEngine {
protected:
    NRMMExcessTrustModel* model;  // owned; none until a network is given
    int numOfClasses;             // -1 until set
    int numOfEMRuns = 1;          // the configuration's, unless set since

public:
    EMEngine();
    virtual ~EMEngine();
    EMEngine(const EMEngine&) = delete;
    EMEngine& operator=(const EMEngine&) = delete;

    // Reads the configuration and loads the network it names
    // (NetworkConfiguration), then fits that network (setNetwork). Throws
    // UnusableInput (status -1) when the model type, the data keys or the
    // network itself are unusable, and, before the network is loaded, when a
    // value lies outside its range (the floors below 1/K of the class count
    // set before, else of Num_Of_Clusters); after loading, when the class
    // count exceeds the number of vertices.
    virtual void configure(const char* configurationFile, const char* delim);
    // Creates the model of the network given and its class tables, for the
    // class count set before, else the configuration's: one the network
    // cannot hold throws UnusableInput (LoadedNetwork::fitClassCount).
    void setNetwork(std::shared_ptr<const LoadedNetwork> loaded);
    // The settings of the network given.
    const EngineSettings& settings() const { return network->settings(); }

    int getNumOfClasses() const { return numOfClasses; }
    // Once a network is given, a count from 1 to N whose 1/K stays above
    // the floors, else throws UnusableInput (status -1).
    void setNumOfClasses(int numOfClusters);
    void setNumOfEMRuns(int runs) { numOfEMRuns = runs; }
    // The result files of this estimation's class count and limits in the
    // directory.
    StudyFiles resultFilesIn(const std::string& directory) const {
        return settings().resultFilesIn(directory, numOfClasses);
    }

    void runEM();
    void runDetailedEM();
    void runInitializedEM(const char* tauFile, const char* betaFile);

    // The multi-start estimation (mode 0, and mode 1 with a trace of every
    // EM iteration) of the runs numbered from fromRun, recorded in the files
    // and its best run merged into their best files.
    void runOneModel(const StudyFiles& files, int fromRun);
    void runDetailedOneModel(const StudyFiles& files, int fromRun);
    // The same with the three files named, and no per-run table.
    void runOneModel(std::string modelLLHFilename, std::string bestModelFilename,
                     std::string bestLLHFilename, int outputPrecision, int fromRun);
    void runDetailedOneModel(std::string modelLLHFilename, std::string bestModelFilename,
                             std::string bestLLHFilename, int outputPrecision, int fromRun);
    // Runs that each replace modelLLHFilename's best model when better,
    // without a merge.
    void runOneModel(std::string modelLLHFilename, std::string bestModelFilename,
                     int outputPrecision);

    // When set, given the best model of every multi-start estimation at its
    // end, with its bound and run number (not called when no run could be
    // a best): for a caller that keeps the fit in memory.
    typedef std::function<void(const NRMMExcessTrustModel&, double, unsigned long long)>
        BestRunSink;
    void setBestRunSink(BestRunSink sink) { bestRunSink = std::move(sink); }

    // True once a result (a per-run line or a best file) could not be written,
    // or a run ended with a bound that cannot be a result.
    bool hasLostResults() const { return lostResults; }

private:
    FitOutcome runEMOn(NRMMExcessTrustModel& fitModel);
    FitOutcome runDetailedEMOn(NRMMExcessTrustModel& fitModel);
    // One run of a multi-start estimation on fitModel, its processor time
    // and how it ended in record.
    void fitRun(bool detailed, NRMMExcessTrustModel& fitModel, RunRecord& record);
    // The iterations of a run with this engine's limits.
    FitLoop fitLoop(const FitStopRule& stop, FitTrace trace) const;
    // Fits the runs on several threads, each with a model of its own, and
    // hands every run to record in run order; the runs share budget threads
    // for their inner work.
    // Takes a finished run: its number, record (bound, outcome, time) and
    // fitted model, and the model's owner when the recorder may keep the
    // model (null otherwise).
    typedef std::function<void(int, RunRecord&, NRMMExcessTrustModel*,
                               std::unique_ptr<NRMMExcessTrustModel>*)>
        RunRecorder;
    void runInParallel(bool detailed, int threads, int budget, const RunRecorder& record);
    void runMultiStart(bool detailed, const StudyFiles& files, int fromRun);
    // One multi-start estimation's ledger of its runs and its best run.
    struct MultiStart;
    // Sets the threads of the runs' step searches; returns the threads for
    // runs side by side and sets budget to the threads of the batch.
    int chooseRunThreads(int& budget);
    void runOneAfterTheOther(bool detailed, MultiStart& start);
    void recordRun(MultiStart& start, int run, RunRecord& record, NRMMExcessTrustModel* fitted,
                   std::unique_ptr<NRMMExcessTrustModel>* owner);
    bool readTauFile(const char* tauFile);
    bool readBetaFile(const char* betaFile);

    std::shared_ptr<const LoadedNetwork> network;
    BestRunSink bestRunSink;
    bool lostResults;
    int spareThreadsPerRun;  // threads each run's step search may use
};

}  // namespace korvane

#endif
