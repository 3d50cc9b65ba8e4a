#ifndef KORVANE_RESULTS_RUNRECORD_H
#define KORVANE_RESULTS_RUNRECORD_H

#include <string>
#include <vector>

#include "results/FitOutcome.h"

namespace korvane {

class MMExcessTrustModel;

// One finished run (or refit) as the per-run table and the account at the
// end of a job report it.
struct RunRecord {
    unsigned long long run = 0;  // run number, or sample index of a refit
    double bound = 0;
    FitOutcome fit;
    double cpuSeconds = 0;
    // The parameters beyond the magnitude at which the probabilities they
    // drive are 0 or 1 to double precision, by their names in model files.
    std::vector<std::string> extremeParameters;
    // Groups of classes whose excess-trust parameters agree (see
    // model/signed/Identifiability.h, duplicatedClasses).
    std::vector<std::vector<unsigned long>> duplicateClasses;

    // Whether the run is marked: a parameter at such a magnitude, classes
    // that duplicate each other, or a Newton iteration cut short.
    bool marked() const {
        return !extremeParameters.empty() || !duplicateClasses.empty() || fit.newtonCutShort > 0;
    }
    // The marks column: "-", or the marks separated by commas.
    std::string marks() const;
    // The ended column: how the run ended, in the table's word.
    std::string ended() const;
};

// The run's line of the table (format/RunTable.h), its bound with
// boundPrecision decimals as in the per-run file; ends with a newline.
std::string runTableLine(const RunRecord& record, int boundPrecision);

}  // namespace korvane

#endif
