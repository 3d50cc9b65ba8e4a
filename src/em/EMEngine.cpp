#include "em/EMEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "em/FitLoop.h"
#include "format/AtomicWrite.h"
#include "math/RunDiagnostics.h"
#include "model/signed/Identifiability.h"
#include "model/signed/MMExcessTrustModel.h"
#include "model/signed/NRMMExcessTrustModel.h"
#include "results/ConvergenceAccount.h"
#include "results/PossibleBound.h"
#include "results/RunLedger.h"
#include "results/RunRecord.h"
#include "run/Console.h"
#include "run/CpuClock.h"
#include "run/FitBatch.h"
#include "run/Threads.h"
#include "run/WorkerPool.h"
#include "run/progress/Progress.h"
#include "util/Heap.h"
#include "util/StringTokenizer.h"

namespace korvane {

namespace {

// Every EM run switches standard output to the trace format for the rest of
// the process, so later messages print their numbers the same way.
void useTraceNumberFormat() {
    korvane::useTraceNumberFormat(console());
}

// Why a run cannot be a result, for its bound or for its parameters past
// the largest magnitude (the rule of mode 3); null when it can be.
const char* impossibleReason(double bound, const NRMMExcessTrustModel& fitted) {
    const char* reason = impossibleBoundReason(bound);
    if (reason == nullptr && passesLargestParameter(fitted.excessTrustTheta, fitted.negDenTheta,
                                                    fitted.negRecTheta, fitted.posRecTheta))
        reason = kDivergedReason;
    return reason;
}

}  // namespace

EMEngine::EMEngine()
    : model(nullptr), numOfClasses(-1), lostResults(false), spareThreadsPerRun(1) {}

EMEngine::~EMEngine() {
    delete model;
}

void EMEngine::configure(const char* configurationFile, const char* delim) {
    const NetworkConfiguration configuration(configurationFile, delim, numOfClasses);
    console() << "Creating NRMMExcessTrustModel" << std::endl;
    setNetwork(configuration.loadNetwork());
}

void EMEngine::setNetwork(std::shared_ptr<const LoadedNetwork> loaded) {
    network = std::move(loaded);
    numOfEMRuns = settings().numOfEMRuns;
    delete model;
    model = new NRMMExcessTrustModel;
    model->setNetwork(network->statistics());
    // The class tables are set up only now that N is known to bound K.
    numOfClasses = network->fitClassCount(numOfClasses);
    model->setNumOfClasses(numOfClasses);
    model->setMinTau(settings().minTau);
    model->setMinAlpha(settings().minAlpha);
}

void EMEngine::setNumOfClasses(int numOfClusters) {
    numOfClasses = numOfClusters;
    if (!network) return;
    network->requireClassCount(numOfClusters);
    model->setNumOfClasses(numOfClusters);
}

void EMEngine::runEM() {
    runEMOn(*model);
}

void EMEngine::runDetailedEM() {
    runDetailedEMOn(*model);
}

FitOutcome EMEngine::runEMOn(NRMMExcessTrustModel& fitModel) {
    console() << "EMEngine::runEM" << std::endl;
    useTraceNumberFormat();
    fitModel.resetParameters();
    return fitLoop(FitStopRule::settled(settings().tauPrecision, settings().paramPrecision),
                   FitTrace::Steps)
        .run(fitModel);
}

FitOutcome EMEngine::runDetailedEMOn(NRMMExcessTrustModel& fitModel) {
    console() << "EMEngine::runDetailedEM" << std::endl;
    useTraceNumberFormat();
    fitModel.resetParameters();
    return fitLoop(FitStopRule::boundSettled(REL_LLH), FitTrace::Table).run(fitModel);
}

void EMEngine::fitRun(bool detailed, NRMMExcessTrustModel& fitModel, RunRecord& record) {
    const FitProgress progress;
    const FitCpuClock clock;
    record.fit = detailed ? runDetailedEMOn(fitModel) : runEMOn(fitModel);
    record.bound = fitModel.getLLHLowerBound();
    record.cpuSeconds = clock.seconds();
}

FitLoop EMEngine::fitLoop(const FitStopRule& stop, FitTrace trace) const {
    FitLoop loop;
    loop.maxIterations = settings().maxNumOfEMIterations;
    loop.maxESteps = settings().maxNumOfESteps;
    loop.stop = stop;
    loop.trace = trace;
    return loop;
}

bool EMEngine::readTauFile(const char* tauFile) {
    std::ifstream file(tauFile);
    if (!file.is_open()) {
        console() << "Unable to open tau file " << tauFile << std::endl;
        return true;
    }
    NRMMExcessTrustModel& fitted = *model;
    std::string line;
    for (uint32_t i = 0; i < fitted.numOfVertices; ++i) {
        if (!std::getline(file, line)) {
            console() << "The tau file " << tauFile << " holds " << i << " rows, expected "
                      << fitted.numOfVertices << std::endl;
            return false;
        }
        StringTokenizer tokens(line, "\t");
        if (tokens.countTokens() < static_cast<int>(fitted.numOfClasses)) {
            console() << "Line " << i + 1 << " of the tau file " << tauFile << " holds "
                      << tokens.countTokens() << " values, expected " << fitted.numOfClasses
                      << std::endl;
            return false;
        }
        for (uint32_t k = 0; k < fitted.numOfClasses; ++k)
            fitted.tau[i][k] = tokens.nextDoubleToken();
    }
    return true;
}

bool EMEngine::readBetaFile(const char* betaFile) {
    std::ifstream file(betaFile);
    if (!file.is_open()) {
        console() << "Unable to open beta file " << betaFile << std::endl;
        return true;
    }
    NRMMExcessTrustModel& fitted = *model;
    const int K = static_cast<int>(fitted.numOfClasses);
    DoubleVector* vectors[] = {&fitted.alpha, &fitted.excessTrustTheta};
    double* scalars[] = {&fitted.negDenTheta, &fitted.negRecTheta, &fitted.posRecTheta};
    std::string label, line;
    // Five pairs of a label line, skipped, and a value line.
    for (int pair = 0; pair < 5; ++pair) {
        const int lineNumber = 2 * pair + 2;
        if (!std::getline(file, label) || !std::getline(file, line)) {
            console() << "The beta file " << betaFile << " ends before line " << lineNumber
                      << ", expected 10 lines" << std::endl;
            return false;
        }
        StringTokenizer tokens(line, "\t");
        const int needed = pair < 2 ? K : 1;
        if (tokens.countTokens() < needed) {
            console() << "Line " << lineNumber << " of the beta file " << betaFile << " holds "
                      << tokens.countTokens() << " values, expected " << needed << std::endl;
            return false;
        }
        if (pair < 2) {
            for (int k = 0; k < K; ++k) (*vectors[pair])[k] = tokens.nextDoubleToken();
        } else {
            *scalars[pair - 2] = tokens.nextDoubleToken();
        }
    }
    return true;
}

void EMEngine::runInitializedEM(const char* tauFile, const char* betaFile) {
    console() << "EMEngine::runInitializedEM" << std::endl;
    useTraceNumberFormat();
    model->setModel();
    // A short starting point would leave part of tau or the parameters at
    // zero and fit from a start the caller did not give: no run is made.
    if (!readTauFile(tauFile) || !readBetaFile(betaFile)) {
        console() << "The EM run is not made" << std::endl;
        return;
    }
    {
        RunDiagnostics diagnostics("run");
        fitLoop(FitStopRule::settled(settings().tauPrecision, settings().paramPrecision),
                FitTrace::StepsAndBound)
            .run(*model);
        std::cerr << diagnostics.text() << std::flush;
    }
    // Parameters so large that the dyad weights overflow leave the M-step
    // nothing to solve: the parameters then stay put, which the loop takes
    // for convergence. Say that this run is not a fit.
    // (Before the first iteration the model's derived tables are not yet
    // computed from the files, so there is no bound to judge.)
    if (settings().maxNumOfEMIterations <= 0) return;
    const double bound = model->getLLHLowerBound();
    if (!std::isfinite(bound))
        console() << "The EM run started from the tau file " << tauFile << " and the beta file "
                  << betaFile << " ended without a finite lower bound (" << bound
                  << "): its parameters are not a fit (for one, starting parameters whose dyad "
                     "weights overflow cannot be fitted)"
                  << std::endl;
}

namespace {

StudyFiles namedFiles(const std::string& perRunBounds, const std::string& bestModel,
                      const std::string& bestBound, int precision) {
    StudyFiles files;
    files.perRunBounds = perRunBounds;
    files.bestModel = bestModel;
    files.bestBound = bestBound;
    files.precision = precision;
    return files;
}

}  // namespace

void EMEngine::runOneModel(std::string modelLLHFilename, std::string bestModelFilename,
                           std::string bestLLHFilename, int outputPrecision, int fromRun) {
    runOneModel(namedFiles(modelLLHFilename, bestModelFilename, bestLLHFilename, outputPrecision),
                fromRun);
}

void EMEngine::runDetailedOneModel(std::string modelLLHFilename, std::string bestModelFilename,
                                   std::string bestLLHFilename, int outputPrecision, int fromRun) {
    runDetailedOneModel(
        namedFiles(modelLLHFilename, bestModelFilename, bestLLHFilename, outputPrecision), fromRun);
}

void EMEngine::runOneModel(const StudyFiles& files, int fromRun) {
    runMultiStart(false, files, fromRun);
}

void EMEngine::runDetailedOneModel(const StudyFiles& files, int fromRun) {
    runMultiStart(true, files, fromRun);
}

// One multi-start estimation: the ledger of its runs and the best run so
// far. That is the model it was fitted on while that model is not needed
// again, else bestModel, which then holds its parameters; they move there
// only when the model is about to fit another run.
struct EMEngine::MultiStart {
    MultiStart(const StudyFiles& files, const ConvergenceAccount::Terms& terms, int firstRun)
        : ledger(files, terms), fromRun(firstRun) {}

    RunLedger ledger;
    const int fromRun;
    NRMMExcessTrustModel* best = nullptr;
    std::unique_ptr<NRMMExcessTrustModel> bestModel;
};

void EMEngine::runMultiStart(bool detailed, const StudyFiles& files, int fromRun) {
    model->setModel();
    if (settings().modelType != NR_MM_EXCESS_TRUST_GRAPH) {
        console() << "The MODEL TYPE need to be specified!!!" << std::endl;
        return;
    }
    console() << (detailed ? "Creating copying model" : "Creating a copy model in runOneModel")
              << std::endl;
    if (detailed) {
        console() << "Done copying model" << std::endl;
        console() << "num EM Runs = " << numOfEMRuns << std::endl;
    }
    ConvergenceAccount::Terms terms;
    terms.iterationLimit = settings().maxNumOfEMIterations;
    terms.suggestModeOne = !detailed;
    terms.numOfClasses = numOfClasses > 0 ? static_cast<unsigned long>(numOfClasses) : 0;
    MultiStart start(files, terms, fromRun);
    int budget = 1;
    const int threads = chooseRunThreads(budget);
    if (threads <= 1) {
        runOneAfterTheOther(detailed, start);
    } else {
        runInParallel(detailed, threads, budget,
                      [&](int run, RunRecord& record, NRMMExcessTrustModel* fitted,
                          std::unique_ptr<NRMMExcessTrustModel>* owner) {
                          recordRun(start, run, record, fitted, owner);
                      });
    }
    start.ledger.finish(numOfEMRuns, [&](std::ofstream& out) { start.best->writeModel2File(out); });
    if (bestRunSink && start.ledger.hasBest() && start.best != nullptr)
        bestRunSink(*start.best, start.ledger.bestBound(), start.ledger.bestRun());
    if (start.ledger.hasLostResults()) lostResults = true;
    start.ledger.writeAccount(std::cerr);
}

int EMEngine::chooseRunThreads(int& budget) {
    const size_t bytesPerRun =
        NRMMExcessTrustModel::workingSetBytes(model->numOfVertices, model->numOfClasses);
    budget = chooseThreadCount(std::numeric_limits<long>::max(), bytesPerRun);
    const FitThreads split(budget, numOfEMRuns);
    spareThreadsPerRun = split.spare;
    model->setSpareThreads(spareThreadsPerRun);
    return split.threads;
}

void EMEngine::runOneAfterTheOther(bool detailed, MultiStart& start) {
    for (int run = 0; run < numOfEMRuns; ++run) {
        if (start.best == model) {
            // This run starts over on the model that holds the best.
            NRMMExcessTrustModel* kept = new NRMMExcessTrustModel;
            start.bestModel.reset(kept);
            kept->takeParameters(*model);
            start.best = kept;
        }
        RunRecord record;
        {
            RunDiagnostics diagnostics("run");
            fitRun(detailed, *model, record);
            std::cerr << diagnostics.text() << std::flush;
        }
        recordRun(start, run, record, model, nullptr);
    }
}

// Runs are recorded in run order, whatever order they finish in: the console
// line, then the ledger's lines and the best by its strict rule, so that
// among equal bounds the earliest run stays the best. A fitted model given
// with its owner (finished runs of other threads) is kept as it is when it
// becomes the best.
void EMEngine::recordRun(MultiStart& start, int run, RunRecord& record,
                         NRMMExcessTrustModel* fitted,
                         std::unique_ptr<NRMMExcessTrustModel>* owner) {
    record.run = static_cast<unsigned>(start.fromRun) + static_cast<unsigned>(run);
    record.extremeParameters = extremeParameters(fitted->excessTrustTheta, fitted->negDenTheta,
                                                 fitted->negRecTheta, fitted->posRecTheta);
    record.duplicateClasses = duplicatedClasses(fitted->excessTrustTheta);
    console() << "Run " << run << " achieved a LLH = " << record.bound << std::endl;
    if (start.ledger.record(record, impossibleReason(record.bound, *fitted)) != RunStanding::Best)
        return;
    if (owner != nullptr) {
        start.bestModel = std::move(*owner);
        start.best = start.bestModel.get();
    } else {
        start.best = fitted;
    }
}

void EMEngine::runInParallel(bool detailed, int threads, int budget, const RunRecorder& record) {
    // Every seat of the batch fits its runs on a model of its own that shares
    // nothing but the loaded statistics; the first seat uses the engine's
    // model. Each further seat sets up its model itself, at its first run:
    // the rows of tau of a large network take long to allocate, and made one
    // model after the other they would hold back the start of every run.
    std::vector<std::unique_ptr<NRMMExcessTrustModel>> extraModels(static_cast<size_t>(threads));
    // The runs still going when the last ones have started take over the
    // cores that the finished ones leave.
    ThreadShare share(budget);
    FitBatch<NRMMExcessTrustModel> batch(share, threads);
    batch.setModel(0, model);
    auto modelOfSeat = [&](int seat) -> NRMMExcessTrustModel* {
        if (batch.model(seat) == nullptr) {
            reserveThreadHeap(
                NRMMExcessTrustModel::workingSetBytes(model->numOfVertices, model->numOfClasses));
            std::ostringstream discarded;
            ConsoleCapture quiet(discarded);
            NRMMExcessTrustModel* copy = new NRMMExcessTrustModel;
            extraModels[static_cast<size_t>(seat)].reset(copy);
            copy->copyNetworkFrom(*model);
            copy->setSpareThreads(spareThreadsPerRun);
            copy->setNumOfClasses(static_cast<int>(model->numOfClasses));
            copy->setModel();
            batch.setModel(seat, copy);
        }
        return batch.model(seat);
    };
    struct FittedRun {
        RunRecord record;
        std::unique_ptr<NRMMExcessTrustModel> fitted;
        std::string diagnostics;  // for standard error, shown in run order
    };
    const std::function<FittedRun(int, long)> fit = [&](int seat, long) {
        NRMMExcessTrustModel* fitModel = modelOfSeat(seat);
        ThreadShare::Running running(share);
        FittedRun run;
        {
            RunDiagnostics diagnostics("run");
            fitRun(detailed, *fitModel, run.record);
            run.diagnostics = diagnostics.text();
        }
        // The run's tau moves to the result; another run on this seat sets
        // up its own again.
        NRMMExcessTrustModel* fitted = new NRMMExcessTrustModel;
        run.fitted.reset(fitted);
        fitted->takeParameters(*fitModel);
        return run;
    };
    const std::function<void(long, FittedRun&, const std::string&)> deliver =
        [&](long run, FittedRun& result, const std::string& output) {
            FitBatch<NRMMExcessTrustModel>::show(output, true);
            std::cerr << result.diagnostics << std::flush;
            record(static_cast<int>(run), result.record, result.fitted.get(), &result.fitted);
            result.fitted.reset();
        };
    batch.run<FittedRun>(numOfEMRuns, fit, deliver);
    // The models of the other seats are taken apart side by side: one after
    // the other, freeing their rows of tau would add to the run's end.
    runPieces(threads, [&](int seat) {
        if (seat == 0) return;
        batch.setModel(seat, nullptr);
        extraModels[static_cast<size_t>(seat)].reset();
    });
}

void EMEngine::runOneModel(std::string modelLLHFilename, std::string bestModelFilename,
                           int outputPrecision) {
    model->setModel();
    // The per-run lines of the ledger; each better run replaces the model
    // file at once, its bound on the first line, and nothing is merged.
    StudyFiles files;
    files.perRunBounds = modelLLHFilename;
    files.precision = outputPrecision;
    RunLedger ledger(files, ConvergenceAccount::Terms());
    for (int run = 0; run < numOfEMRuns; ++run) {
        runEM();
        RunRecord record;
        record.run = static_cast<unsigned>(run);
        record.bound = model->getLLHLowerBound();
        console() << "Run " << run << " achieved a Likelihood Lower Bound = " << record.bound
                  << std::endl;
        if (ledger.record(record, impossibleReason(record.bound, *model)) != RunStanding::Best)
            continue;
        const bool written = replaceFile(bestModelFilename, [&](std::ofstream& out) {
            out << std::fixed << std::setprecision(outputPrecision) << record.bound << std::endl;
            model->writeModel2File(out);
        });
        if (!written) {
            console() << "Can not open the file " << bestModelFilename << std::endl;
            lostResults = true;
        }
    }
    if (ledger.hasLostResults()) lostResults = true;
}

}  // namespace korvane
