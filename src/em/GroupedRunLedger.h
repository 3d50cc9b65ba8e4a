#ifndef KORVANE_EM_GROUPEDRUNLEDGER_H
#define KORVANE_EM_GROUPEDRUNLEDGER_H

#include <limits>
#include <memory>
#include <ostream>
#include <string>

#include "results/ConvergenceAccount.h"
#include "em/GroupedFit.h"
#include "model/signed/GroupedExcessTrustModel.h"

namespace korvane {

// One run of an estimation over degree groups: its number, where it started
// and what it did.
struct GroupedRunRecord {
    unsigned runNumber = 0;
    std::string start;
    GroupedRunOutcome outcome;
};

// The result files of one study (K and the limits that name the files).
struct GroupedResultFiles {
    std::string perRunBounds;
    std::string bestModel;
    std::string bestBound;
    std::string runTable;  // the per-run table; none when empty
    int precision = 10;
};

// The four files of the study with the suffix K_I_E in the directory, named
// as every estimation mode names them (format/ResultFileNames.h), so that
// runs of every mode and of korvane-study combine.
GroupedResultFiles resultFilesIn(const std::string& directory, const std::string& suffix);

// What the runs of one class count leave behind: every run's line in the
// per-run file and the per-run table, its entry in the convergence account,
// and the best run, which finish merges into the best files shared with
// every other invocation (tau expanded to one row per vertex, so that runs
// over groups and per vertex combine). Among equal bounds the run recorded
// first stays the best.
class GroupedRunLedger {
public:
    GroupedRunLedger(const GroupedResultFiles& resultFiles, const GroupedExcessTrustModel& shape,
                     int iterationLimit);

    // Appends the run's lines and adds it to the account; keeps the fitted
    // state when it is the best so far. Returns whether the run may be a
    // best: its bound can be a result and its per-run line was written
    // (else it is reported and never a best).
    bool record(const GroupedRunRecord& run, const GroupedExcessTrustModel& fitted);

    bool hasBest() const { return haveBest; }
    double bestBound() const { return best; }
    unsigned bestRun() const { return bestRunNumber; }
    // The best fit recorded (the shape's state until one is).
    const GroupedExcessTrustModel& bestFit() const { return *bestModel; }
    long recordedRuns() const { return recorded; }

    // Merges the best run into the best files, or says why there is none
    // (runs: how many were asked for). Returns false when the best files
    // could not be brought up to date.
    void mergeBest(long runs);
    void writeAccount(std::ostream& out) const { account.write(out); }

    // True once a result could not be written or a run ended with a bound
    // that cannot be a result.
    bool hasLostResults() const { return lost; }

private:
    void appendRunTableLine(const RunRecord& record);

    GroupedResultFiles files;
    ConvergenceAccount account;
    std::unique_ptr<GroupedExcessTrustModel> bestModel;
    double best = std::numeric_limits<double>::lowest();
    unsigned bestRunNumber = 0;
    bool haveBest = false;
    long recorded = 0;
    long impossibleRuns = 0;
    long unwrittenRuns = 0;  // runs whose per-run line could not be written
    bool lost = false;
};

// The run as the per-run table and the account show it.
RunRecord groupedTableRecord(const GroupedRunRecord& run, const GroupedExcessTrustModel& fitted);

}  // namespace korvane

#endif
