/*
 * Records finished runs over degree groups and keeps the best of them for merging. The caller
 * passes each run to record while the fitted model still holds that run's state, and calls
 * mergeBest after the last one. A run is written and entered in the account before it is judged,
 * and the counts of refused runs later decide which message mergeBest gives when there is no best.
 * Failures along the way set one flag that is not cleared again.
 */
#include "em/GroupedRunLedger.h"

#include <iomanip>
#include <iostream>
#include <sstream>

#include "results/PossibleBound.h"
#include "results/RunMessages.h"
#include "format/ResultFileNames.h"
#include "format/RunTable.h"
#include "model/signed/GroupedModelFile.h"
#include "model/signed/Identifiability.h"
#include "results/BestFiles.h"
#include "run/Console.h"
#include "results/ResultFiles.h"
#include "util/TextDiagnostics.h"

namespace korvane {

namespace {

// A function, so that the constructor can build the account in its initialiser list.
ConvergenceAccount::Terms accountTerms(uint32_t K, int iterationLimit) {
    ConvergenceAccount::Terms terms;
    terms.iterationLimit = iterationLimit;
    terms.numOfClasses = K;
    return terms;
}

}  // namespace

// Builds the paths and touches no file; precision keeps its default of 10 unless the caller
// changes it.
GroupedResultFiles resultFilesIn(const std::string& directory, const std::string& suffix) {
    GroupedResultFiles files;
    files.perRunBounds = directory + "/" + resultFileName(kPerRunBoundsPrefix, suffix);
    files.bestModel = directory + "/" + resultFileName(kBestModelPrefix, suffix);
    files.bestBound = directory + "/" + resultFileName(kBestBoundPrefix, suffix);
    files.runTable = directory + "/" + run_table::runsFileName(suffix);
    return files;
}

// The extreme and duplicate marks come from the fitted model's current parameters, so it must not
// have been refitted since this run ended.
RunRecord groupedTableRecord(const GroupedRunRecord& run, const GroupedExcessTrustModel& fitted) {
    RunRecord record;
    record.run = run.runNumber;
    record.bound = run.outcome.bound;
    record.fit.ending = groupedFitEnding(run.outcome.ended);
    record.fit.tested = true;
    record.fit.iterations = static_cast<int>(run.outcome.iterations);
    record.fit.relativeBoundChange = run.outcome.lastRelativeChange;
    record.fit.newtonCutShort =
        static_cast<int>(run.outcome.singularMSteps + run.outcome.noStepMSteps);
    record.cpuSeconds = run.outcome.cpuSeconds;
    const GroupedExcessTrustModel::Parameters& p = fitted.parameters();
    record.extremeParameters = extremeParameters(p.theta, p.negDen, p.negRec, p.posRec);
    record.duplicateClasses = duplicatedClasses(p.theta);
    return record;
}

// bestModel starts as a copy of shape, which gives bestFit something to return before any run is
// recorded and setState a model to fill later.
GroupedRunLedger::GroupedRunLedger(const GroupedResultFiles& resultFiles,
                                   const GroupedExcessTrustModel& shape, int iterationLimit)
    : files(resultFiles),
      account(accountTerms(shape.numOfClasses(), iterationLimit)),
      bestModel(new GroupedExcessTrustModel(shape)) {}

void GroupedRunLedger::appendRunTableLine(const RunRecord& record) {
    if (files.runTable.empty()) return;
    const std::string line = runTableLine(record, files.precision);
    std::string problem;
    if (appendToFile(files.runTable, line, &problem,
                     run_table::headerLine(run_table::kRunColumn) + "\n"))
        return;
    std::cerr << "The line " << visibleText(line) << " could not be appended whole to "
              << files.runTable << " (" << problem << ")" << std::endl;
    // A lost table line marks the results as incomplete, but record goes on and the run may still
    // become the best.
    lost = true;
}

bool GroupedRunLedger::record(const GroupedRunRecord& run, const GroupedExcessTrustModel& fitted) {
    ++recorded;
    const double bound = run.outcome.bound;
    std::ostringstream line;
    line << std::fixed << std::setprecision(files.precision) << run.runNumber << "\t" << bound
         << "\n";
    // The result is kept because the table line and the account entry are still made when this
    // write fails; the run is turned away further down.
    const bool lineWritten = appendRunLine(files.perRunBounds, line.str());
    if (!lineWritten) lost = true;
    const RunRecord tableLine = groupedTableRecord(run, fitted);
    appendRunTableLine(tableLine);
    const char* reason = run.outcome.ended == GroupedFitEnd::Diverged
                             ? kDivergedReason
                             : impossibleBoundReason(bound);
    account.add(tableLine, reason == nullptr);
    // Tested before the unwritten case, so a run with both troubles is counted and reported once,
    // as impossible.
    if (reason != nullptr) {
        reportImpossibleRun(run.runNumber, bound, reason, files.perRunBounds);
        lost = true;
        ++impossibleRuns;
        return false;
    }
    // A best without its per-run line would have no entry there to match it, so the run is refused
    // although its bound is possible. The account has already counted it as possible.
    if (!lineWritten) {
        reportUnwrittenRun(run.runNumber, bound, files.perRunBounds);
        ++unwrittenRuns;
        return false;
    }
    // Minus infinity is never a best: the lowest number is above it.
    if (bound > best) {
        best = bound;
        bestRunNumber = run.runNumber;
        bestModel->setState(fitted.tau(), fitted.parameters());
        haveBest = true;
    }
    // True means that the run was eligible, not that it became the best: a lower bound, an equal
    // one or minus infinity also ends here.
    return true;
}

void GroupedRunLedger::mergeBest(long runs) {
    if (haveBest) {
        const BestMergeOutcome outcome = mergeBestFiles(
            files.bestModel, files.bestBound, best, files.precision, [&](std::ofstream& out) {
                out << std::fixed << std::setprecision(files.precision);
                writeExpandedModel(out, *bestModel);
            });
        if (outcome == BestMergeOutcome::Failed) lost = true;
    } else if (unwrittenRuns > 0) {
        // Unwritten runs take precedence over impossible ones, and both counts are passed on. The
        // lost flag was already set in record for either kind.
        reportNoRunToMerge(runs, unwrittenRuns, impossibleRuns, files.bestModel, files.bestBound);
    } else if (impossibleRuns > 0) {
        std::cerr << "No run reached a lower bound that can be a result (" << impossibleRuns
                  << " of " << runs << " could not be); no best result is written to "
                  << files.bestModel << " or " << files.bestBound << std::endl;
    } else {
        // Also reached when no run was recorded at all, which counts as a loss too.
        console() << "No run reached a finite lower bound; no best result is written" << std::endl;
        lost = true;
    }
}

}  // namespace korvane
