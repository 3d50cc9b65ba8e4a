#ifndef KORVANE_NETWORK_ENGINESETTINGS_H
#define KORVANE_NETWORK_ENGINESETTINGS_H

#include <string>

#include "model/DataTypes.h"
#include "results/StudyFiles.h"
#include "util/ConfigurationFile.h"

namespace korvane {

// The settings of an estimation (modes 0, 1 and 3 and korvane-study), each
// with its key in the configuration file, its default and its meaning. A
// value present in the file must lie in the range given; the table of
// docs/configuration.md shows the same defaults (a test compares them).
struct EngineSettings {
    // Model_Type (any integer): must be 1, the signed excess-trust model.
    int modelType = 0;
    // Num_Of_Clusters (1 to INT_MAX): the class count K when none is set
    // before (the command line's).
    int configuredClasses = 2;
    // SEED_1, SEED_2 (any integer): read and kept; the runs are seeded from
    // their numbers.
    int seed1 = 45;
    int seed2 = 345;
    // Run_Seed (0 to INT_MAX): the seed of the streams from which the runs
    // over degree groups (mode 3, korvane-study) draw their starts, one
    // stream per run number.
    int runSeed = 1;
    // Num_Of_EM_Runs (0 to INT_MAX): the runs of one estimation, unless the
    // command line's run range sets them.
    int numOfEMRuns = 1;
    // Max_Num_Of_EM_Iterations (0 to INT_MAX): EM iterations of one run.
    int maxNumOfEMIterations = 30;
    // Max_Num_Of_E_Steps (0 to INT_MAX): fixed-point steps of one E-step.
    int maxNumOfESteps = 30;
    // Min_Tau, Min_Alpha (greater than 0, less than 1/K): the floors of the
    // memberships tau and of the class proportions.
    double minTau = 1e-10;
    double minAlpha = 1e-10;
    // Tau_Precision, ParamPrecision (finite, at least 0): an E-step ends once
    // no tau changes by more; a run once no parameter does.
    double tauPrecision = 1e-10;
    double paramPrecision = 1e-10;
    // Data_File (required): the network file.
    std::string networkFile;
    // Data_Format (required; 0 or 1): SPARSE_FORMAT, one tie per line, or
    // MATRIX_FORMAT, the rows of the adjacency matrix.
    int networkFormat = SPARSE_FORMAT;
    // Delim (any integer): TAB (1) separates the network's fields by a tab,
    // any other value by a blank.
    int networkDelimCode = BLANK_SPACE;

    // Takes every setting of the file read, checked against its range, or
    // its default when the file has none; the floors below 1/K of
    // classesSetBefore when it is not -1, else of the file's Num_Of_Clusters. Throws UnusableInput,
    // with the problems printed, when the model type is not 1 or a value lies outside its range.
    void read(ConfigurationFile& file, int classesSetBefore);
    // Throws UnusableInput, with the reason printed, when the file names no
    // network or no layout, or a layout that is neither 0 nor 1.
    void requireNetwork(const ConfigurationFile& file) const;
    // Throws UnusableInput, with the reason printed, when the configuration
    // records the files of a preparation (format/PreparedSet.h) and the
    // network file, or the vertex table beside it, is not one of them.
    void requireWholePreparation(const ConfigurationFile& file,
                                 const std::string& configurationFile) const;
    // Throws UnusableInput, with the reason printed, when a floor is not
    // below 1/K for numOfClasses.
    void requireFloorsBelowOneOver(int numOfClasses) const;
    // The separator of the network's fields that Delim selects.
    const char* networkDelimiter() const { return networkDelimCode == TAB ? "\t" : " "; }
    // The suffix K_I_E of the result files of numOfClasses classes fitted
    // with these limits, and those files in the directory.
    std::string resultSuffix(int numOfClasses) const;
    StudyFiles resultFilesIn(const std::string& directory, int numOfClasses) const;
};

}  // namespace korvane

#endif
