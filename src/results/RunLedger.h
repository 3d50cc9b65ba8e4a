#ifndef KORVANE_RESULTS_RUNLEDGER_H
#define KORVANE_RESULTS_RUNLEDGER_H

#include <fstream>
#include <functional>
#include <limits>
#include <ostream>

#include "results/ConvergenceAccount.h"
#include "results/RunRecord.h"
#include "results/StudyFiles.h"

namespace korvane {

// Where a run stands once recorded.
enum class RunStanding {
    // Its bound cannot be a result, or its per-run line could not be
    // written (a best bound must be one of the per-run file's): never a best.
    Excluded,
    Candidate,  // it may be a best, but an earlier run's bound is as high or higher
    Best,       // the best so far: whoever fitted it keeps its fitted model
};

// What the runs of one estimation leave behind, however they were fitted
// (modes 0, 1 and 3 and every class count of korvane-study): every run's
// line in the per-run file and the per-run table, its entry in the
// convergence account, and the best run, which finish merges into the best
// files shared with every other invocation writing into the directory
// (results/BestFiles.h). Among equal bounds the run recorded first stays the
// best. The ledger keeps the bounds; the fitted models stay with their fits.
class RunLedger {
public:
    RunLedger(const StudyFiles& resultFiles, const ConvergenceAccount::Terms& accountTerms);

    // Appends the run's line to the per-run file and to the per-run table
    // (when there is one) and adds it to the account. impossibleReason: why
    // its bound cannot be a result (results/PossibleBound.h), or null; such
    // a run, and one whose per-run line could not be written, is reported on
    // standard error and never a best.
    RunStanding record(const RunRecord& run, const char* impossibleReason);

    bool hasBest() const { return haveBest; }
    double bestBound() const { return best; }
    unsigned long long bestRun() const { return bestRunNumber; }

    // Writes a best model, once the stream is set to the files' precision.
    typedef std::function<void(std::ofstream&)> ModelWriter;
    // Merges the best run, whose model writeBest writes, into the best
    // files, or says why there is none (runs: how many were asked for).
    void finish(long runs, const ModelWriter& writeBest);
    // The account of the runs recorded (nothing when none was).
    void writeAccount(std::ostream& out) const { account.write(out); }

    // True once a result (a per-run line, a table line or the best files)
    // could not be written, or a run ended with a bound that cannot be a
    // result.
    bool hasLostResults() const { return lost; }

private:
    void appendRunTableLine(const RunRecord& run);

    StudyFiles files;
    ConvergenceAccount account;
    double best = std::numeric_limits<double>::lowest();
    unsigned long long bestRunNumber = 0;
    bool haveBest = false;
    long impossibleRuns = 0;
    long unwrittenRuns = 0;  // runs whose per-run line could not be written
    bool lost = false;
};

// Says on the console that no run was asked for (an empty run range), so
// that no best result is written.
void reportNoRunAskedFor();

}  // namespace korvane

#endif
