#include "em/EMEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

#include "model/signed/MMExcessTrustModel.h"
#include "model/signed/NRMMExcessTrustModel.h"
#include "util/BestFiles.h"
#include "util/ConfigurationFile.h"
#include "util/Console.h"
#include "util/FitBatch.h"
#include "util/Heap.h"
#include "util/ResultFiles.h"
#include "util/StringTokenizer.h"
#include "util/TextDiagnostics.h"
#include "util/Threads.h"
#include "util/WorkerPool.h"

namespace korvane {

namespace {

// Every EM run switches standard output to the trace format for the rest of
// the process, so later messages print their numbers the same way.
void useTraceNumberFormat() { korvane::useTraceNumberFormat(console()); }

// Appends a run's line to the per-run file; says so when it could not be.
bool appendRunLine(const std::string& path, const std::string& line) {
    std::string problem;
    if (appendToFile(path, line, &problem)) return true;
    console() << "Can not open the file " << path << std::endl;
    std::cerr << "The line " << visibleText(line) << " could not be appended whole to " << path
              << " (" << problem << ")" << std::endl;
    return false;
}

MMExcessTrustModel& excessTrust(DegreeModel* model) {
    return *static_cast<MMExcessTrustModel*>(model);
}

}  // namespace

EMEngine::EMEngine()
    : model(nullptr),
      modelType(0),
      numOfEMRuns(1),
      maxNumOfEMIterations(30),
      maxNumOfESteps(30),
      minTau(MIN_TAU),
      minAlpha(MIN_ALPHA),
      tauPrecision(TAU_PRECISION),
      paramPrecision(PI_PRECISION),
      numOfClasses(-1),
      seed1(45),
      seed2(345),
      lostResults(false),
      spareThreadsPerRun(1) {}

EMEngine::~EMEngine() { delete model; }

namespace {

// Floors below 1/K: K rows of tau or proportions at the floor must still
// leave room for a row that sums to 1. A floor of 0 or below lets every tau
// row collapse onto one class.
RealRange floorRange(int numOfClasses) {
    RealRange range{0, false, 1, false, ""};
    if (numOfClasses >= 1) {
        range.highest = 1.0 / numOfClasses;
        range.note = "(1/K, for K = " + std::to_string(numOfClasses) + " classes)";
    }
    return range;
}

}  // namespace

void EMEngine::configure(const char* configurationFile, const char* delim) {
    ConfigurationFile config;
    config.read(configurationFile, delim);

    modelType = config.integer("Model_Type", 0, INT_MIN, INT_MAX);
    if (config.reportProblems()) std::exit(EXIT_BAD_INPUT);
    if (modelType != NR_MM_EXCESS_TRUST_GRAPH) {
        console() << "Need to specify the model type. I am quitting now!" << std::endl;
        std::exit(EXIT_BAD_INPUT);
    }
    // Every value is checked before the network is loaded, which may take
    // long; a class count set before (the command line's) wins over the
    // file's, which is checked all the same.
    const int configuredClasses = config.integer("Num_Of_Clusters", 2, 1, INT_MAX);
    if (numOfClasses == -1) numOfClasses = configuredClasses;
    seed1 = config.integer("SEED_1", 45, INT_MIN, INT_MAX);
    seed2 = config.integer("SEED_2", 345, INT_MIN, INT_MAX);
    numOfEMRuns = config.integer("Num_Of_EM_Runs", 1, 0, INT_MAX);
    maxNumOfEMIterations = config.integer("Max_Num_Of_EM_Iterations", 30, 0, INT_MAX);
    maxNumOfESteps = config.integer("Max_Num_Of_E_Steps", 30, 0, INT_MAX);
    minTau = config.real("Min_Tau", MIN_TAU, floorRange(numOfClasses));
    minAlpha = config.real("Min_Alpha", MIN_ALPHA, floorRange(numOfClasses));
    const RealRange precision{0, true, std::numeric_limits<double>::infinity(), false, ""};
    tauPrecision = config.real("Tau_Precision", TAU_PRECISION, precision);
    paramPrecision = config.real("ParamPrecision", PI_PRECISION, precision);
    const int dataFormat = config.integer("Data_Format", SPARSE_FORMAT, INT_MIN, INT_MAX);
    const int delimCode = config.integer("Delim", BLANK_SPACE, INT_MIN, INT_MAX);
    if (config.reportProblems()) std::exit(EXIT_BAD_INPUT);

    console() << "Creating NRMMExcessTrustModel" << std::endl;
    model = new NRMMExcessTrustModel;

    if (!config.has("Data_File") || !config.has("Data_Format")) {
        console() << "No data available. I am quitting now!" << std::endl;
        std::exit(EXIT_BAD_INPUT);
    }
    // Any other layout code loads the line of N and no tie: the estimate of
    // a network without ties would pass for a result.
    if (dataFormat != SPARSE_FORMAT && dataFormat != MATRIX_FORMAT) {
        console() << "Data_Format must be " << SPARSE_FORMAT << " (one tie per line) or "
                  << MATRIX_FORMAT << " (adjacency matrix rows), but is "
                  << config.text("Data_Format") << ". I am quitting now!" << std::endl;
        std::exit(EXIT_BAD_INPUT);
    }
    const char* dataDelim = delimCode == TAB ? "\t" : " ";
    const std::string dataFile = config.text("Data_File");
    model->setData(dataFile.c_str(), dataFormat, dataDelim);
    // Without a vertex there is nothing to estimate: every later step would
    // divide by N.
    if (!excessTrust(model).hasNetwork()) {
        console() << "The network in " << dataFile
                  << " cannot be estimated: the file could not be read, holds no vertex or no "
                     "readable tie. "
                     "I am quitting now!"
                  << std::endl;
        std::exit(EXIT_BAD_INPUT);
    }
    // Whatever left no tie (every line skipped, or none there), a fit
    // would only describe the skips. The refits of the bootstrap load their
    // samples without this check: a drawn sample may have no tie.
    if (model->numOfEdges == 0) {
        std::cerr << "The network file " << dataFile << " holds " << model->numOfVertices
                  << " vertices but no tie (after the lines reported as skipped): there is "
                     "nothing to estimate"
                  << std::endl;
        std::exit(EXIT_BAD_INPUT);
    }
    // The class tables are set up only now that N is known to bound K.
    setNumOfClasses(numOfClasses);
    model->setMinTau(minTau);
    model->setMinAlpha(minAlpha);
}

void EMEngine::setData(const char* dataFile, int fileFormat, const char* delim) {
    model->setData(dataFile, fileFormat, delim);
}

void EMEngine::setNumOfClasses(int numOfClusters) {
    numOfClasses = numOfClusters;
    if (model == nullptr) return;
    // Once the network is loaded, a count that it cannot hold is refused
    // before its K-by-K tables are made: a fit cannot have more classes than
    // vertices, and the floors must stay below 1/K.
    if (excessTrust(model).hasNetwork()) {
        const uint32_t N = model->numOfVertices;
        if (numOfClusters < 1 || static_cast<uint32_t>(numOfClusters) > N) {
            std::cerr << "The number of classes K must be from 1 to " << N
                      << " (the number of vertices of the network), but is " << numOfClusters
                      << std::endl;
            std::exit(EXIT_BAD_INPUT);
        }
        const RealRange floor = floorRange(numOfClusters);
        const double floors[] = {minTau, minAlpha};
        const char* names[] = {"Min_Tau", "Min_Alpha"};
        for (int f = 0; f < 2; ++f)
            if (!(floors[f] < floor.highest)) {
                std::cerr << names[f] << " must be less than " << floor.highest << " "
                          << floor.note << ", but is " << floors[f] << std::endl;
                std::exit(EXIT_BAD_INPUT);
            }
    }
    model->setNumOfClasses(numOfClusters);
}

void EMEngine::runEM() { runEMOn(model); }

void EMEngine::runDetailedEM() { runDetailedEMOn(model); }

void EMEngine::runEMOn(DegreeModel* fitModel) {
    console() << "EMEngine::runEM" << std::endl;
    useTraceNumberFormat();
    fitModel->resetParameters();
    console() << "Starting a EM run" << std::endl;
    for (int emIteration = 0; emIteration < maxNumOfEMIterations; ++emIteration) {
        console() << "EM Iteration " << emIteration << std::endl;
        for (int eStep = 0; eStep < maxNumOfESteps; ++eStep) {
            console() << "E Step " << eStep << std::endl;
            fitModel->runFixedPointEstimationEStep(emIteration, eStep);
            if (!fitModel->isTauSignificantlyChanged(tauPrecision)) break;
        }
        fitModel->runModelEstimationMStep(emIteration);
        if (!fitModel->areAlphaPiSignificantlyChanged(paramPrecision)) {
            console() << "alpha and pi are not significantly changed!" << std::endl;
            return;
        }
    }
}

void EMEngine::runDetailedEMOn(DegreeModel* fitModel) {
    console() << "EMEngine::runDetailedEM" << std::endl;
    useTraceNumberFormat();
    MMExcessTrustModel& fitted = excessTrust(fitModel);
    fitModel->resetParameters();
    console() << "Starting a EM run" << std::endl;
    double previousLLH = 0.0;
    for (int emIteration = 0; emIteration < maxNumOfEMIterations; ++emIteration) {
        for (int eStep = 0; eStep < maxNumOfESteps; ++eStep)
            fitModel->runFixedPointEstimationEStep(emIteration, eStep);
        fitModel->runModelEstimationMStep(emIteration);
        const double newLLH = fitModel->getLLHLowerBound();
        const double largestTauChange = fitModel->getLargestTauChange();
        console() << emIteration << "\t" << newLLH << "\t" << largestTauChange;
        for (uint32_t k = 0; k < fitted.numOfClasses; ++k)
            console() << "\t" << fitted.excessTrustTheta[k];
        console() << "\t" << fitted.negDenTheta << "\t" << fitted.negRecTheta << "\t"
                  << fitted.posRecTheta << std::endl;
        if (emIteration > 0 && std::fabs((newLLH - previousLLH) / newLLH) < REL_LLH) return;
        previousLLH = newLLH;
    }
}

bool EMEngine::readTauFile(const char* tauFile) {
    std::ifstream file(tauFile);
    if (!file.is_open()) {
        console() << "Unable to open tau file " << tauFile << std::endl;
        return true;
    }
    MMExcessTrustModel& fitted = excessTrust(model);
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
    MMExcessTrustModel& fitted = excessTrust(model);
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
    MMExcessTrustModel& fitted = excessTrust(model);
    console() << "Starting a EM run" << std::endl;
    for (int emIteration = 0; emIteration < maxNumOfEMIterations; ++emIteration) {
        console() << "EM Iteration " << emIteration << std::endl;
        for (int eStep = 0; eStep < maxNumOfESteps; ++eStep) {
            console() << "E Step " << eStep << std::endl;
            model->runFixedPointEstimationEStep(emIteration, eStep);
            if (!model->isTauSignificantlyChanged(tauPrecision)) {
                console() << "tau is not significantly changed!" << std::endl;
                break;
            }
        }
        model->runModelEstimationMStep(emIteration);
        if (!model->areAlphaPiSignificantlyChanged(paramPrecision)) {
            console() << "alpha and pi are not significantly changed!" << std::endl;
            break;
        }
        console() << "Current Lower Bound = " << model->getLLHLowerBound() << std::endl;
        printDoubleVector("excessTrustTheta: ", fitted.excessTrustTheta);
        console() << "negDenTheta: " << fitted.negDenTheta << std::endl;
        console() << "negRecTheta: " << fitted.negRecTheta << std::endl;
        console() << "posRecTheta: " << fitted.posRecTheta << std::endl;
    }
    // Parameters so large that the dyad weights overflow leave the M-step
    // nothing to solve: the parameters then stay put, which the loop takes
    // for convergence. Say that this run is not a fit.
    // (Before the first iteration the model's derived tables are not yet
    // computed from the files, so there is no bound to judge.)
    if (maxNumOfEMIterations <= 0) return;
    const double bound = model->getLLHLowerBound();
    if (!std::isfinite(bound))
        console() << "The EM run started from the tau file " << tauFile << " and the beta file "
                  << betaFile << " ended without a finite lower bound (" << bound
                  << "): its parameters are not a fit (for one, starting parameters whose dyad "
                     "weights overflow cannot be fitted)"
                  << std::endl;
}

void EMEngine::runOneModel(std::string modelLLHFilename, std::string bestModelFilename,
                           std::string bestLLHFilename, int outputPrecision, int fromRun) {
    runMultiStart(false, modelLLHFilename, bestModelFilename, bestLLHFilename, outputPrecision,
                  fromRun);
}

void EMEngine::runDetailedOneModel(std::string modelLLHFilename, std::string bestModelFilename,
                                   std::string bestLLHFilename, int outputPrecision,
                                   int fromRun) {
    runMultiStart(true, modelLLHFilename, bestModelFilename, bestLLHFilename, outputPrecision,
                  fromRun);
}

void EMEngine::runMultiStart(bool detailed, const std::string& modelLLHFilename,
                             const std::string& bestModelFilename,
                             const std::string& bestLLHFilename, int outputPrecision,
                             int fromRun) {
    model->setModel();
    if (modelType != NR_MM_EXCESS_TRUST_GRAPH) {
        console() << "The MODEL TYPE need to be specified!!!" << std::endl;
        return;
    }
    console() << (detailed ? "Creating copying model" : "Creating a copy model in runOneModel")
              << std::endl;
    // The best run so far: the model it was fitted on while that model is
    // not needed again, else bestModel, which then holds its parameters;
    // they move there only when the model is about to fit another run.
    DegreeModel* best = nullptr;
    std::unique_ptr<DegreeModel> bestModel;
    if (detailed) {
        console() << "Done copying model" << std::endl;
        console() << "num EM Runs = " << numOfEMRuns << std::endl;
    }
    double bestLLH = std::numeric_limits<double>::lowest();
    bool haveBest = false;
    // Runs are recorded in run order, whatever order they finish in: the
    // console line, the per-run line, and the best by the strict rule, so
    // that among equal bounds the earliest run stays the best.
    // A fitted model given with its owner (finished runs of other threads) is
    // kept as it is when it becomes the best.
    auto record = [&](int run, double llh, DegreeModel* fitted,
                      std::unique_ptr<DegreeModel>* owner) {
        console() << "Run " << run << " achieved a LLH = " << llh << std::endl;
        std::ostringstream line;
        line << std::fixed << std::setprecision(outputPrecision)
             << static_cast<unsigned>(fromRun) + static_cast<unsigned>(run) << "\t" << llh
             << "\n";
        if (!appendRunLine(modelLLHFilename, line.str())) lostResults = true;
        if (llh > bestLLH) {
            bestLLH = llh;
            if (owner != nullptr) {
                bestModel = std::move(*owner);
                best = bestModel.get();
            } else {
                best = fitted;
            }
            haveBest = true;
        }
    };
    MMExcessTrustModel& loaded = excessTrust(model);
    const size_t bytesPerRun =
        NRMMExcessTrustModel::workingSetBytes(loaded.numOfVertices, loaded.numOfClasses);
    const int budget = chooseThreadCount(std::numeric_limits<long>::max(), bytesPerRun);
    const FitThreads split(budget, numOfEMRuns);
    const int threads = split.threads;
    spareThreadsPerRun = split.spare;
    static_cast<NRMMExcessTrustModel*>(model)->setSpareThreads(spareThreadsPerRun);
    if (threads <= 1) {
        for (int run = 0; run < numOfEMRuns; ++run) {
            if (best == model) {
                // This run starts over on the model that holds the best.
                NRMMExcessTrustModel* kept = new NRMMExcessTrustModel;
                bestModel.reset(kept);
                kept->takeParameters(excessTrust(model));
                best = kept;
            }
            if (detailed)
                runDetailedEMOn(model);
            else
                runEMOn(model);
            record(run, model->getLLHLowerBound(), model, nullptr);
        }
    } else {
        runInParallel(detailed, threads, budget, record);
    }
    if (haveBest) {
        mergeBest(best, bestLLH, bestModelFilename, bestLLHFilename, outputPrecision);
    } else if (numOfEMRuns <= 0) {
        console() << "No EM run was asked for (empty run range); no best result is written"
                  << std::endl;
    } else {
        console() << "No run reached a finite lower bound; no best result is written"
                  << std::endl;
        lostResults = true;
    }
}

void EMEngine::runInParallel(bool detailed, int threads, int budget,
                             const RunRecorder& record) {
    // Every seat of the batch fits its runs on a model of its own that shares
    // nothing but the loaded statistics; the first seat uses the engine's
    // model. Each further seat sets up its model itself, at its first run:
    // the rows of tau of a large network take long to allocate, and made one
    // model after the other they would hold back the start of every run.
    std::vector<std::unique_ptr<NRMMExcessTrustModel>> extraModels(static_cast<size_t>(threads));
    // The runs still going when the last ones have started take over the
    // cores that the finished ones leave.
    ThreadShare share(budget);
    FitBatch<MMExcessTrustModel> batch(share, threads);
    batch.setModel(0, &excessTrust(model));
    auto modelOfSeat = [&](int seat) -> DegreeModel* {
        if (batch.model(seat) == nullptr) {
            reserveThreadHeap(NRMMExcessTrustModel::workingSetBytes(
                excessTrust(model).numOfVertices, model->numOfClasses));
            std::ostringstream discarded;
            ConsoleCapture quiet(discarded);
            NRMMExcessTrustModel* copy = new NRMMExcessTrustModel;
            extraModels[static_cast<size_t>(seat)].reset(copy);
            copy->copyNetworkFrom(excessTrust(model));
            copy->setSpareThreads(spareThreadsPerRun);
            copy->setNumOfClasses(static_cast<int>(model->numOfClasses));
            copy->setModel();
            batch.setModel(seat, copy);
        }
        return batch.model(seat);
    };
    struct FittedRun {
        double llh = 0;
        std::unique_ptr<DegreeModel> fitted;
    };
    const std::function<FittedRun(int, long)> fit = [&](int seat, long) {
        DegreeModel* fitModel = modelOfSeat(seat);
        ThreadShare::Running running(share);
        if (detailed)
            runDetailedEMOn(fitModel);
        else
            runEMOn(fitModel);
        FittedRun run;
        run.llh = fitModel->getLLHLowerBound();
        // The run's tau moves to the result; another run on this seat sets
        // up its own again.
        NRMMExcessTrustModel* fitted = new NRMMExcessTrustModel;
        run.fitted.reset(fitted);
        fitted->takeParameters(excessTrust(fitModel));
        return run;
    };
    const std::function<void(long, FittedRun&, const std::string&)> deliver =
        [&](long run, FittedRun& result, const std::string& output) {
            FitBatch<MMExcessTrustModel>::show(output, true);
            record(static_cast<int>(run), result.llh, result.fitted.get(), &result.fitted);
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

void EMEngine::mergeBest(DegreeModel* bestModel, double bestLLH,
                         const std::string& bestModelFilename,
                         const std::string& bestLLHFilename, int outputPrecision) {
    const BestMergeOutcome outcome =
        mergeBestFiles(bestModelFilename, bestLLHFilename, bestLLH, outputPrecision,
                       [&](std::ofstream& out) {
                           out << std::fixed << std::setprecision(outputPrecision);
                           bestModel->writeModel2File(out);
                       });
    if (outcome == BestMergeOutcome::Failed) lostResults = true;
}

void EMEngine::runOneModel(std::string modelLLHFilename, std::string bestModelFilename,
                           int outputPrecision) {
    model->setModel();
    double bestLLH = std::numeric_limits<double>::lowest();
    for (int run = 0; run < numOfEMRuns; ++run) {
        runEM();
        const double llh = model->getLLHLowerBound();
        console() << "Run " << run << " achieved a Likelihood Lower Bound = " << llh
                  << std::endl;
        std::ostringstream line;
        line << std::fixed << std::setprecision(outputPrecision) << run << "\t" << llh << "\n";
        if (!appendRunLine(modelLLHFilename, line.str())) lostResults = true;
        if (llh > bestLLH) {
            bestLLH = llh;
            const bool written = replaceFile(bestModelFilename, [&](std::ofstream& out) {
                out << std::fixed << std::setprecision(outputPrecision) << bestLLH
                    << std::endl;
                model->writeModel2File(out);
            });
            if (!written) {
                console() << "Can not open the file " << bestModelFilename << std::endl;
                lostResults = true;
            }
        }
    }
}

}  // namespace korvane
