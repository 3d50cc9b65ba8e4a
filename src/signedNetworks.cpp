#include "signedNetworks.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "em/EMEngine.h"
#include "grouped/GroupedEstimation.h"
#include "model/DataTypes.h"
#include "CommandLine.h"
#include "run/Console.h"
#include "util/ExitStatus.h"
#include "run/progress/ProgressDisplay.h"
#include "util/UnusableInput.h"
#include "var/signed/EfficientExcessTrustParametricBoostrapSampler.h"

namespace {

void printUsage() {
    std::cout << "Please enter another first parameter!!!" << std::endl;
    std::cout << "0: Run the EM method to estimate parameters WITHOUT convergence details"
              << std::endl;
    std::cout << "1: Run the EM method to estimate parameters WITH convergence details"
              << std::endl;
    std::cout << "2: Run the bootstrap method to estimate standard errors" << std::endl;
    std::cout << "3: Run the EM method over the distinct received-sign sums, every run to "
                 "convergence"
              << std::endl;
}

// False with errno saying why.
bool isWritableDirectory(const char* path) {
    struct stat info;
    if (::stat(path, &info) != 0) return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return ::access(path, W_OK | X_OK) == 0;
}

// Why the sub-directory of the output directory could not be made, from the
// error of mkdir.
std::string subdirectoryProblem(const char* outputDir, const std::string& subdirectory, int error) {
    std::ostringstream problem;
    struct stat info;
    switch (error) {
        case EEXIST:
            problem << subdirectory << " already exists";
            if (::lstat(subdirectory.c_str(), &info) == 0)
                problem << (S_ISLNK(info.st_mode)   ? " (a symbolic link)"
                            : S_ISDIR(info.st_mode) ? " (a directory)"
                                                    : " (a file)");
            problem << ", but every job needs a new one, lest it mix its files with another "
                       "job's: move it away or give another output directory";
            break;
        case ENOENT:
            problem << "The output directory " << outputDir << " does not exist";
            break;
        case ENOTDIR:
            problem << "The output directory " << outputDir << " is not a directory";
            break;
        case EACCES:
        case EPERM:
        case EROFS:
            problem << "The output directory " << outputDir << " is not writable ("
                    << std::strerror(error) << ")";
            break;
        default:
            problem << "The directory " << subdirectory
                    << " could not be created: " << std::strerror(error);
    }
    return problem.str();
}

// What every estimation mode says and checks before it reads anything: its
// headline, its arguments, a class count the model can have and an output
// directory it can write (results are written only after all runs: find out
// now, not then, that they could not be). Returns 0 to go on, else the
// job's exit status.
int startEstimation(const char* headline, const char* confFile, const char* outputDir,
                    unsigned numOfClusters) {
    std::cout << headline << std::endl;
    std::cout << "confFile is " << confFile << std::endl;
    std::cout << "outputDirectory is " << outputDir << std::endl;
    std::cout << "Number of classes is " << numOfClusters << std::endl;
    // A model without a class has nothing to fit or write. The command line
    // refuses such counts already; a direct call must not get further either.
    if (numOfClusters == 0 || numOfClusters > korvane::MAX_NUM_OF_CLASSES) {
        korvane::ProblemLine() << "The number of classes must be a positive integer, found "
                               << static_cast<int>(numOfClusters);
        return korvane::EXIT_BAD_INPUT;
    }
    if (!isWritableDirectory(outputDir)) {
        const int error = errno;
        std::cout << "The output directory " << outputDir << " does not exist or is not writable"
                  << std::endl;
        std::cerr << "The output directory " << outputDir
                  << " cannot be used: " << std::strerror(error) << std::endl;
        return korvane::EXIT_OUTPUT_FAILED;
    }
    return 0;
}

// The shared road of modes 0 and 1.
int estimate(bool detailed, const char* confFile, const char* outputDir, unsigned numOfClusters,
             unsigned fromRun, unsigned toRun) {
    korvane::ProgressDisplay progress;
    const int refused =
        startEstimation(detailed ? "Estimating a Signed Degree Model WITH convergence details"
                                 : "Estimating a Signed Degree Model WITHOUT convergence details",
                        confFile, outputDir, numOfClusters);
    if (refused != 0) return refused;

    korvane::EMEngine engine;
    // Set first, so that the configuration's floors and the network's size
    // are checked against this count before any table is made for it.
    engine.setNumOfClasses(static_cast<int>(numOfClusters));
    engine.configure(confFile, "\t");
    // The command line holds the range to at most INT_MAX runs, or none
    // (toRun = fromRun - 1), so the count neither wraps nor overflows.
    engine.setNumOfEMRuns(static_cast<int>(toRun - fromRun + 1));
    seedRandomGenerator(fromRun, toRun);
    // The files of every estimation mode with the same configuration, so
    // that their runs combine.
    const korvane::StudyFiles files = engine.resultFilesIn(outputDir);
    progress.begin(static_cast<int>(toRun - fromRun + 1), 0);
    if (detailed)
        engine.runDetailedOneModel(files, static_cast<int>(fromRun));
    else
        engine.runOneModel(files, static_cast<int>(fromRun));
    return engine.hasLostResults() ? korvane::EXIT_OUTPUT_FAILED : 0;
}

}  // namespace

int estimateOverDegreeGroups(const char* confFile, const char* outputDir, unsigned numOfClusters,
                             unsigned fromRun, unsigned toRun) {
    const int refused =
        startEstimation("Estimating a Signed Degree Model over its distinct received-sign sums",
                        confFile, outputDir, numOfClusters);
    if (refused != 0) return refused;
    korvane::GroupedEstimation estimation;
    estimation.setNumOfClasses(static_cast<int>(numOfClusters));
    estimation.configure(confFile, "\t");
    // Every run draws its start from a stream of its own (Run_Seed and the
    // run number), so nothing is drawn from the process's generator.
    estimation.run(fromRun, static_cast<long>(toRun) - static_cast<long>(fromRun) + 1,
                   estimation.resultFilesIn(outputDir));
    return estimation.hasLostResults() ? korvane::EXIT_OUTPUT_FAILED : 0;
}

namespace {

int runCommandLine(const korvane::CommandLine& line) {
    switch (line.action) {
        case korvane::CommandLine::Action::Help:
            std::cout << korvane::helpText() << std::flush;
            return 0;
        case korvane::CommandLine::Action::Refused:
            std::cerr << "korvane: " << line.problem << std::endl;
            return korvane::EXIT_BAD_COMMAND_LINE;
        case korvane::CommandLine::Action::Estimate:
            if (line.mode == 3)
                return estimateOverDegreeGroups(line.confFile.c_str(), line.outputDir.c_str(),
                                                line.numOfClasses, line.fromRun, line.toRun);
            if (line.mode == 0)
                return estimateParameters(line.confFile.c_str(), line.outputDir.c_str(),
                                          line.numOfClasses, line.fromRun, line.toRun);
            return estimateParametersWithCovergenceDetails(
                line.confFile.c_str(), line.outputDir.c_str(), line.numOfClasses, line.fromRun,
                line.toRun);
        case korvane::CommandLine::Action::Bootstrap:
            return sampleSignedNetworksForStdErrors(line.fromSampleIndex, line.toSampleIndex,
                                                    line.modelFile.c_str(), line.confFile.c_str(),
                                                    line.outputDir.c_str());
    }
    return korvane::EXIT_BAD_COMMAND_LINE;
}

}  // namespace

int runSignedNetworkExperiments(int argc, char** argv) {
    // Checked whole before anything is read or created: a job with a wrong
    // argument stops at once, with the argument named.
    const korvane::CommandLine line = korvane::readCommandLine(argc, argv);
    if (line.showUsage) printUsage();
    try {
        return runCommandLine(line);
    } catch (const korvane::UnusableInput& stop) {
        // Whoever threw has said why; the job ends with its status.
        return stop.exitStatus();
    }
}

int estimateParameters(const char* confFile, const char* outputDir, unsigned numOfClusters,
                       unsigned fromRun, unsigned toRun) {
    return estimate(false, confFile, outputDir, numOfClusters, fromRun, toRun);
}

int estimateParametersWithCovergenceDetails(const char* confFile, const char* outputDir,
                                            unsigned numOfClusters, unsigned fromRun,
                                            unsigned toRun) {
    return estimate(true, confFile, outputDir, numOfClusters, fromRun, toRun);
}

int sampleSignedNetworksForStdErrors(unsigned fromSampleIndex, unsigned toSampleIndex,
                                     const char* modelFilename, const char* confFile,
                                     const char* outputDir) {
    korvane::ProgressDisplay progress;
    seedRandomGenerator(fromSampleIndex, toSampleIndex);
    std::unique_ptr<korvane::ParametricBoostrapSampler> sampler(
        new korvane::EfficientExcessTrustParametricBoostrapSampler);
    std::cout << "Setting parameters!" << std::endl;
    sampler->setParameters(modelFilename, "\t");
    std::cout << "Setting configuration!" << std::endl;
    sampler->configure(confFile, "\t");

    std::cout << "Bootstrapping samples!" << std::endl;
    const std::string directory(outputDir);
    const std::string sampleDir = directory + "/samples";
    // Made before the first draw: an output directory that is missing, not
    // a directory or not writable, or a samples/ that exists (a link
    // included), ends the job before any work is done.
    if (::mkdir(sampleDir.c_str(), 0777) != 0) {
        std::cerr << subdirectoryProblem(outputDir, sampleDir, errno) << "; no sample is drawn"
                  << std::endl;
        return korvane::EXIT_OUTPUT_FAILED;
    }
    const long samples = fromSampleIndex > toSampleIndex
                             ? 0
                             : static_cast<long>(toSampleIndex - fromSampleIndex) + 1;
    if (!sampler->refitsSamples()) {
        // Draws only: no estimates directory is made, none is refitted.
        progress.begin(0, samples);
        sampler->generateSamples(fromSampleIndex, toSampleIndex, sampleDir.c_str(), 10);
        std::cerr << "Refit_Samples 0: " << samples << " samples drawn into " << sampleDir
                  << ", none refitted" << std::endl;
        return sampler->hasLostOutput() ? korvane::EXIT_OUTPUT_FAILED : 0;
    }
    const std::string estimateDir = directory + "/estimates";
    progress.begin(samples, samples);
    // The refits may begin while later samples are drawn; their messages
    // and files still follow this line and the estimate directory.
    const bool estimated = sampler->bootstrapSamples(
        fromSampleIndex, toSampleIndex, sampleDir, estimateDir, 10, true,
        [&estimateDir, outputDir] {
            std::cout << "Estimating samples!" << std::endl;
            if (::mkdir(estimateDir.c_str(), 0777) == 0) return true;
            std::cerr << subdirectoryProblem(outputDir, estimateDir, errno)
                      << "; the samples are written, but none is estimated" << std::endl;
            return false;
        });
    sampler->writeConvergenceAccount(std::cerr);
    if (!estimated) return korvane::EXIT_OUTPUT_FAILED;
    return sampler->hasLostOutput() ? korvane::EXIT_OUTPUT_FAILED : 0;
}
