#ifndef KORVANE_SUMMARY_BESTMODELCHOICE_H
#define KORVANE_SUMMARY_BESTMODELCHOICE_H

#include <string>
#include <vector>

#include "summary/EstimationResults.h"

// Which best-model files of an estimation output directory a command reads:
// all of them (params), or the one of a study (members).

namespace korvane {

// The suffixes of the best-model files (bestModel_K_I_E.txt) of the
// directory, sorted by K, then iteration limit, then E-step limit. Throws
// InputError when the directory cannot be read or holds none.
std::vector<StudySuffix> bestModelSuffixes(const std::string& directory);

// The path of the best-model file of the study with the given suffix
// ("K_I_E"), or, with an empty suffix, of the only study of the directory.
// Throws InputError, listing the suffixes the directory has, when it has
// several and none is given, or none with the given one.
std::string chooseBestModel(const std::string& directory, const std::string& suffix);

// "2_30_30, 3_30_30 and 4_30_30".
std::string listedSuffixes(const std::vector<StudySuffix>& suffixes);

}  // namespace korvane

#endif
