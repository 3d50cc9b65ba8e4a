#ifndef KORVANE_EM_GROUPEDESTIMATION_H
#define KORVANE_EM_GROUPEDESTIMATION_H

#include <string>
#include <vector>

#include "em/ConvergenceAccount.h"
#include "em/EMEngine.h"
#include "em/GroupedFit.h"

namespace korvane {

// One run of an estimation over degree groups: its number, where it started
// and what it did.
struct GroupedRunRecord {
    unsigned runNumber = 0;
    std::string start;
    GroupedRunOutcome outcome;
};

// The estimation over the distinct received-sign sums (mode 3): the
// configuration, the network and its checks are those of the per-vertex
// engine, whose loading it reuses; the fit holds one row of tau per distinct
// sum. Every run starts by the start rule (GroupedStarts.h), runs to
// convergence, prints one line and appends one line to the per-run file; the
// best run is merged into the same best files as the per-vertex estimation,
// with tau expanded to one row per vertex, so that runs of both kinds combine.
class GroupedEstimation : private EMEngine {
public:
    using EMEngine::configure;
    using EMEngine::getMaxNumOfEMIterations;
    using EMEngine::getMaxNumOfESteps;
    using EMEngine::getNumOfClasses;
    using EMEngine::setNumOfClasses;

    struct ResultFiles {
        std::string perRunBounds;
        std::string bestModel;
        std::string bestBound;
        std::string runTable;  // the per-run table; none when empty
        int precision = 10;
    };

    // Fits the runs numbered fromRun to fromRun + runs - 1 and merges the best.
    void run(unsigned fromRun, long runs, const ResultFiles& files);

    // True once a result could not be written or a run ended with a bound
    // that cannot be a result.
    bool hasLostResults() const { return lost; }
    // The runs of the last call of run, in run order.
    const std::vector<GroupedRunRecord>& runRecords() const { return records; }
    // The iteration rules of every run; the defaults are mode 3's.
    GroupedFitSettings& fitSettings() { return settings; }

private:
    // Appends the run's lines and says whether its bound can be a result.
    bool recordRun(const GroupedRunRecord& record, const ResultFiles& files,
                   const GroupedExcessTrustModel& fitted, ConvergenceAccount& account);
    // Appends the run's line to the per-run table, when there is one.
    void appendRunTableLine(const RunRecord& record, const ResultFiles& files);

    GroupedFitSettings settings;
    std::vector<GroupedRunRecord> records;
    bool lost = false;
};

}  // namespace korvane

#endif
