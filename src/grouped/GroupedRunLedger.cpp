/*
 * Turns each fit over degree groups into a row of the run ledger and keeps the state of the
 * leading one. record builds the row, lets the ledger rank it and acts on the standing it gets
 * back; mergeBest then writes out the kept state, so it belongs after the last record.
 */
#include "grouped/GroupedRunLedger.h"

#include "model/signed/GroupedModelFile.h"
#include "model/signed/Identifiability.h"
#include "results/PossibleBound.h"

namespace korvane {

namespace {

ConvergenceAccount::Terms accountTerms(uint32_t K, int iterationLimit) {
    ConvergenceAccount::Terms terms;
    terms.iterationLimit = iterationLimit;
    terms.numOfClasses = K;
    return terms;
}

}  // namespace

RunRecord groupedTableRecord(const GroupedRunRecord& run, const GroupedExcessTrustModel& fitted) {
    RunRecord record;
    record.run = run.runNumber;
    record.bound = run.outcome.bound;
    record.fit.ending = groupedFitEnding(run.outcome.ended);
    record.fit.tested = true;
    record.fit.iterations = static_cast<int>(run.outcome.iterations);
    record.fit.relativeBoundChange = run.outcome.lastRelativeChange;
    // Both kinds of cut-short M step share one count: 2 singular and 3 without a step give 5.
    record.fit.newtonCutShort =
        static_cast<int>(run.outcome.singularMSteps + run.outcome.noStepMSteps);
    record.cpuSeconds = run.outcome.cpuSeconds;
    const GroupedExcessTrustModel::Parameters& p = fitted.parameters();
    record.extremeParameters = extremeParameters(p.theta, p.negDen, p.negRec, p.posRec);
    record.duplicateClasses = duplicatedClasses(p.theta);
    return record;
}

// bestModel exists from here on, so record only has to replace its tau and parameters.
GroupedRunLedger::GroupedRunLedger(const StudyFiles& files, const GroupedExcessTrustModel& shape,
                                   int iterationLimit)
    : ledger(files, accountTerms(shape.numOfClasses(), iterationLimit)),
      bestModel(new GroupedExcessTrustModel(shape)) {}

bool GroupedRunLedger::record(const GroupedRunRecord& run, const GroupedExcessTrustModel& fitted) {
    // The rule of mode 3: a run that diverged is no result, whatever its bound.
    const char* reason = run.outcome.ended == GroupedFitEnd::Diverged
                             ? kDivergedReason
                             : impossibleBoundReason(run.outcome.bound);
    const RunStanding standing = ledger.record(groupedTableRecord(run, fitted), reason);
    // Only a Best standing touches bestModel, which keeps it in step with the ledger's best run. A
    // run that is neither best nor excluded leaves it alone and still returns true.
    if (standing == RunStanding::Best) bestModel->setState(fitted.tau(), fitted.parameters());
    return standing != RunStanding::Excluded;
}

void GroupedRunLedger::mergeBest(long runs) {
    ledger.finish(runs, [&](std::ofstream& out) { writeExpandedModel(out, *bestModel); });
}

}  // namespace korvane
