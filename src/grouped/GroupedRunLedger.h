#ifndef KORVANE_GROUPED_GROUPEDRUNLEDGER_H
#define KORVANE_GROUPED_GROUPEDRUNLEDGER_H

#include <memory>
#include <ostream>
#include <string>

#include "grouped/GroupedFit.h"
#include "model/signed/GroupedExcessTrustModel.h"
#include "results/RunLedger.h"
#include "results/StudyFiles.h"

namespace korvane {

// One run of an estimation over degree groups: its number, where it started
// and what it did.
struct GroupedRunRecord {
    unsigned runNumber = 0;
    std::string start;
    GroupedRunOutcome outcome;
};

// The runs of one class count fitted over degree groups, recorded in the
// run ledger of their study files, with the best fit kept beside it: finish
// merges it into the best files with tau expanded to one row per vertex, so
// that runs over groups and per vertex combine.
class GroupedRunLedger {
public:
    GroupedRunLedger(const StudyFiles& files, const GroupedExcessTrustModel& shape,
                     int iterationLimit);

    // Records the run (RunLedger::record) and keeps the fitted state when it
    // is the best so far. Returns whether the run may be a best: its bound
    // can be a result and its per-run line was written.
    bool record(const GroupedRunRecord& run, const GroupedExcessTrustModel& fitted);

    bool hasBest() const { return ledger.hasBest(); }
    double bestBound() const { return ledger.bestBound(); }
    unsigned bestRun() const { return static_cast<unsigned>(ledger.bestRun()); }
    // The best fit recorded (the shape's state until one is).
    const GroupedExcessTrustModel& bestFit() const { return *bestModel; }

    // Merges the best run into the best files, or says why there is none
    // (runs: how many were asked for).
    void mergeBest(long runs);
    void writeAccount(std::ostream& out) const { ledger.writeAccount(out); }

    // True once a result could not be written or a run ended with a bound
    // that cannot be a result.
    bool hasLostResults() const { return ledger.hasLostResults(); }

private:
    RunLedger ledger;
    std::unique_ptr<GroupedExcessTrustModel> bestModel;
};

// The run as the per-run table and the account show it.
RunRecord groupedTableRecord(const GroupedRunRecord& run, const GroupedExcessTrustModel& fitted);

}  // namespace korvane

#endif
