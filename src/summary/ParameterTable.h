#ifndef KORVANE_SUMMARY_PARAMETERTABLE_H
#define KORVANE_SUMMARY_PARAMETERTABLE_H

#include <string>
#include <vector>

#include "summary/BestModelFile.h"
#include "summary/EstimationResults.h"
#include "summary/TsvTable.h"

// The parameters of every best model of an estimation output directory as
// one long table: a row per study and parameter, the parameters named as
// the rows of the bootstrap table (alpha[k], excessTrustTheta[k] with
// classes from 0, negDenTheta, negRecTheta, posRecTheta) and the best lower
// bound as lowerBound, each with its value as the result files write it.

namespace korvane {

struct StudyParameters {
    StudySuffix suffix;
    BestModelParameters parameters;
    size_t numOfVertices = 0;
    bool hasBestBound = false;  // false: no bestICL_K_I_E.txt beside the model
    std::string bestBound;      // as written
    // A merge interrupted between its renames (summary/InterruptedMerge.h):
    // bestBound is then its pending bound; what standard error is told.
    std::string interruptedMerge;
};

// Every best-model file of the directory (bestModelSuffixes), read and
// checked whole, with its best bound. A best-bound file that is missing is
// no error (hasBestBound false); one that cannot be read or does not hold
// one finite number is, as is a model whose class count differs from its
// file name. Errors are thrown as InputError.
// Those of the studies of directory, or, with a suffix given, of that study
// alone (the other best models are not read); throws InputError when the
// directory has no study of that suffix.
std::vector<StudyParameters> readStudyParameters(const std::string& directory,
                                                 const std::string& onlySuffix = "");

// Columns suffix, K, parameter, value; a missing bound is NA.
TsvTable parameterTable(const std::vector<StudyParameters>& studies);

}  // namespace korvane

#endif
