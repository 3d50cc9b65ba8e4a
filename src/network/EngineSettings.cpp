/*
 * Fills the settings of an estimation from its configuration file and refuses the unusable ones
 * before any network is loaded. The read must come first: the later checks and the result file
 * names work on the fields it sets, and some of them go back to the same file for what it holds
 * beyond the values. A refusal prints its reason and then throws UnusableInput with
 * EXIT_BAD_INPUT, so callers need not print it again.
 */
#include "network/EngineSettings.h"

#include <climits>
#include <iostream>
#include <limits>

#include "format/ConfigurationKeys.h"
#include "format/PreparedSet.h"
#include "format/ResultFileNames.h"
#include "run/Console.h"
#include "util/ExitStatus.h"
#include "util/UnusableInput.h"

namespace korvane {

namespace {

RealRange floorRange(int numOfClasses) {
    return classFloorRange(numOfClasses, "K = " + std::to_string(numOfClasses) + " classes");
}

}  // namespace

void EngineSettings::read(ConfigurationFile& file, int classesSetBefore) {
    // A fresh object supplies the defaults, so a key missing from the file gives the same value
    // whatever this object held before.
    const EngineSettings defaults;
    modelType = file.integer(configuration::kModelType, defaults.modelType, INT_MIN, INT_MAX);
    if (file.reportProblems()) throw UnusableInput(EXIT_BAD_INPUT);
    // The default model type is 0, so a file without the key is refused here as well. This check
    // stands ahead of the other reads: with a wrong model type, no other value is looked at.
    if (modelType != NR_MM_EXCESS_TRUST_GRAPH) {
        ProblemLine() << "Need to specify the model type. I am quitting now!";
        file.reportModelType(NR_MM_EXCESS_TRUST_GRAPH, "the estimation (modes 0, 1 and 3)");
        throw UnusableInput(EXIT_BAD_INPUT);
    }
    // Every value is checked before the network is loaded, which may take
    // long; a class count set before (the command line's) wins over the
    // file's, which is checked all the same.
    configuredClasses = file.integer("Num_Of_Clusters", defaults.configuredClasses, 1, INT_MAX);
    // -1 stands for no count set before. With 5 set before and 2 in the file, both floors are
    // checked against 1/5 rather than 1/2.
    const int classes = classesSetBefore == -1 ? configuredClasses : classesSetBefore;
    seed1 = file.integer("SEED_1", defaults.seed1, INT_MIN, INT_MAX);
    seed2 = file.integer("SEED_2", defaults.seed2, INT_MIN, INT_MAX);
    runSeed = file.integer("Run_Seed", defaults.runSeed, 0, INT_MAX);
    numOfEMRuns = file.integer("Num_Of_EM_Runs", defaults.numOfEMRuns, 0, INT_MAX);
    maxNumOfEMIterations =
        file.integer("Max_Num_Of_EM_Iterations", defaults.maxNumOfEMIterations, 0, INT_MAX);
    maxNumOfESteps = file.integer("Max_Num_Of_E_Steps", defaults.maxNumOfESteps, 0, INT_MAX);
    minTau = file.real("Min_Tau", defaults.minTau, floorRange(classes));
    minAlpha = file.real("Min_Alpha", defaults.minAlpha, floorRange(classes));
    // Zero is accepted and infinity is not.
    const RealRange precision{0, true, std::numeric_limits<double>::infinity(), false, ""};
    tauPrecision = file.real("Tau_Precision", defaults.tauPrecision, precision);
    paramPrecision = file.real("ParamPrecision", defaults.paramPrecision, precision);
    // Any integer passes at this point; requireNetwork later narrows the layout to the two known
    // codes.
    networkFormat =
        file.integer(configuration::kDataFormat, defaults.networkFormat, INT_MIN, INT_MAX);
    networkDelimCode =
        file.integer(configuration::kDelim, defaults.networkDelimCode, INT_MIN, INT_MAX);
    networkFile = file.text(configuration::kDataFile);
    // One check serves all the reads since the model type, so it must stay after the last of them.
    if (file.reportProblems()) throw UnusableInput(EXIT_BAD_INPUT);
}

void EngineSettings::requireNetwork(const ConfigurationFile& file) const {
    // When both keys are missing, the message names only Data_File as missing.
    if (!file.has(configuration::kDataFile) || !file.has(configuration::kDataFormat)) {
        ProblemLine() << "No data available. I am quitting now!";
        std::cerr << "The configuration file " << file.fileName() << " must name the network: "
                  << (file.has(configuration::kDataFile) ? configuration::kDataFormat
                                                         : configuration::kDataFile)
                  << " is missing (Data_File: the network file; Data_Format: 0 for one tie per "
                     "line, 1 for adjacency matrix rows)"
                  << std::endl;
        throw UnusableInput(EXIT_BAD_INPUT);
    }
    // Any other layout code loads the line of N and no tie: the estimate of
    // a network without ties would pass for a result.
    if (networkFormat != SPARSE_FORMAT && networkFormat != MATRIX_FORMAT) {
        ProblemLine() << "Data_Format must be " << SPARSE_FORMAT << " (one tie per line) or "
                      << MATRIX_FORMAT << " (adjacency matrix rows), but is "
                      << file.text(configuration::kDataFormat) << ". I am quitting now!";
        throw UnusableInput(EXIT_BAD_INPUT);
    }
}

void EngineSettings::requireFloorsBelowOneOver(int numOfClasses) const {
    const RealRange floor = floorRange(numOfClasses);
    const double floors[] = {minTau, minAlpha};
    const char* names[] = {"Min_Tau", "Min_Alpha"};
    // The negated comparison also refuses a NaN floor, which a plain >= would let through.
    for (int f = 0; f < 2; ++f)
        if (!(floors[f] < floor.highest)) {
            std::cerr << names[f] << " must be less than " << floor.highest << " " << floor.note
                      << ", but is " << floors[f] << std::endl;
            throw UnusableInput(EXIT_BAD_INPUT);
        }
}

void EngineSettings::requireWholePreparation(const ConfigurationFile& file,
                                             const std::string& configurationFile) const {
    const std::string& line = file.preparedSetLine();
    if (line.empty()) return;
    PreparedSet set;
    if (!readPreparedSetLine(line, set)) {
        std::cerr << "The configuration file " << configurationFile << " holds a line beginning '"
                  << kPreparedSetPrefix
                  << "' that cannot be read: the files of its preparation are not checked"
                  << std::endl;
        // An unreadable line only warns, and the estimation goes on without the check.
        return;
    }
    // Data_File names another network than the one prepared with it: the
    // line is not about it.
    if (fileNameOf(networkFile) != set.networkName) return;
    std::string mismatch =
        preparedSetMismatch(set, directoryPrefixOf(networkFile), configurationFile, false);
    if (mismatch.empty()) return;
    // Writing the first character needs a non-empty text, which the return above ensures.
    mismatch[0] = 'T';
    std::cerr << mismatch << std::endl;
    throw UnusableInput(EXIT_BAD_INPUT);
}

// Only the class count and the two iteration limits enter the suffix. Fits that differ just in
// floors, precisions or seeds get the same result file names in a directory.
std::string EngineSettings::resultSuffix(int numOfClasses) const {
    return studySuffix(numOfClasses, maxNumOfEMIterations, maxNumOfESteps);
}

StudyFiles EngineSettings::resultFilesIn(const std::string& directory, int numOfClasses) const {
    return StudyFiles::in(directory, resultSuffix(numOfClasses));
}

}  // namespace korvane
