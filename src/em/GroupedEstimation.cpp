/*
 * Fits the sign model over groups of vertices with equal received-sign sums, for a range of
 * numbered runs. One threshold search comes first and supplies starts; each run then refits the
 * same working model, and its record goes to the per-run files and the convergence account before
 * the run may compete for best. The best state is held in a second model and merged into the
 * shared best files after the last run. The lost flag gathers failures along the way and is not
 * reset by a new call.
 */
#include "em/GroupedEstimation.h"

#include <iomanip>
#include <iostream>
#include <limits>
#include <sstream>

#include "em/PossibleBound.h"
#include "em/RunMessages.h"
#include "em/RunRecord.h"
#include "format/RunTable.h"
#include "model/signed/Identifiability.h"
#include "math/RunDiagnostics.h"
#include "model/signed/DegreeGroups.h"
#include "model/signed/GroupedExcessTrustModel.h"
#include "model/signed/GroupedModelFile.h"
#include "model/signed/GroupedStarts.h"
#include "model/signed/ThresholdSearch.h"
#include "util/BestFiles.h"
#include "util/Console.h"
#include "util/ResultFiles.h"
#include "util/TextDiagnostics.h"

namespace korvane {

namespace {

// The grid of the threshold search and the partitions it keeps as starts.
constexpr size_t kSearchGridPoints = 32;
constexpr size_t kSearchedStarts = 4;

std::string fixed(double value, int precision) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(precision) << value;
    return text.str();
}

// The classes of a threshold partition as intervals of the sums.
std::string describeIntervals(const ThresholdCuts& cuts, const DoubleVector& values) {
    // Each cut is the index just past the last value of its class, so n cuts make n + 1 classes,
    // and the cuts must ascend. With values -3, -1, 0, 2, 5 and cuts 2, 2 the text is "-3 to -1,
    // none, 0 to 5": the repeated cut leaves the middle class empty.
    std::ostringstream text;
    size_t from = 0;
    for (size_t j = 0; j <= cuts.size(); ++j) {
        const size_t to = j < cuts.size() ? cuts[j] : values.size();
        if (j > 0) text << ", ";
        if (from >= to)
            text << "none";
        else if (from + 1 == to)
            text << values[from];
        else
            text << values[from] << " to " << values[to - 1];
        from = to;
    }
    return text.str();
}

}  // namespace

void GroupedEstimation::run(unsigned fromRun, long runs, const ResultFiles& files) {
    records.clear();
    // An empty range returns before the search and the account, and does not count as a lost
    // result.
    if (runs <= 0) {
        console() << "No EM run was asked for (empty run range); no best result is written"
                  << std::endl;
        return;
    }
    const DegreeGroups groups = DegreeGroups::of(model->excessTrustDegrees);
    const NetworkSignCounts counts{model->negDensity, model->negReciprocity, model->posReciprocity};
    const uint32_t K = static_cast<uint32_t>(getNumOfClasses());
    console() << "Fitting over " << groups.size() << " distinct received-sign sums of "
              << groups.numOfVertices() << " vertices" << std::endl;

    // The working model: the search scores its partitions with it and every run is fitted in it,
    // so what it holds after a run lasts until the next fit.
    GroupedExcessTrustModel fit(groups, counts, K, minTau, minAlpha);
    std::vector<ThresholdCuts> searched;
    {
        RunDiagnostics diagnostics("search");
        const ThresholdSearchResult search =
            searchThresholds(fit, kSearchGridPoints, kSearchedStarts);
        std::cerr << diagnostics.text() << std::flush;
        // Copied out because the runs below need the partitions after the search result has gone
        // out of scope.
        searched = search.best;
        if (!searched.empty())
            console() << "Threshold search: " << search.scored << " partitions at "
                      << search.gridPoints
                      << " cut points scored by the bound after one M-step; the best, "
                      << fixed(search.bestScore, files.precision) << ", has the classes "
                      << describeIntervals(searched.front(), groups.values) << std::endl;
    }

    GroupedExcessTrustModel best(groups, counts, K, minTau, minAlpha);
    ConvergenceAccount::Terms terms;
    terms.iterationLimit = settings.maxIterations;
    terms.numOfClasses = K;
    ConvergenceAccount account(terms);
    // Minus infinity is below this value, so a run that ends there does not pass the comparison
    // and cannot become the best.
    double bestBound = std::numeric_limits<double>::lowest();
    bool haveBest = false;
    long impossibleRuns = 0;
    for (long r = 0; r < runs; ++r) {
        GroupedRunRecord record;
        record.runNumber = fromRun + static_cast<unsigned>(r);
        // The stream depends on the seed and the run's own number, not on its position in this
        // call. Run 7 gets the same stream whether the range is 0 to 9 or 5 to 9.
        CounterStream stream = runStartStream(static_cast<uint64_t>(runSeed), record.runNumber);
        const GroupedStart start =
            startForRun(record.runNumber, groups.counts, K, searched, stream);
        record.start = describeStart(start);
        {
            RunDiagnostics diagnostics("run");
            record.outcome = fitFromStart(fit, start.rows, settings);
            std::cerr << diagnostics.text() << std::flush;
        }
        const double bound = record.outcome.bound;
        console() << "Run " << record.runNumber << ": lower bound "
                  << fixed(bound, files.precision) << " after " << record.outcome.iterations
                  << " EM iterations, " << groupedFitEndName(record.outcome.ended)
                  << " (start: " << record.start << ")" << std::endl;
        // Kept before the run is judged, so runRecords also holds the runs whose bound cannot be a
        // result.
        records.push_back(record);
        if (!recordRun(record, files, fit, account)) {
            ++impossibleRuns;
            continue;
        }
        // Among equal bounds the earliest run stays the best.
        if (bound > bestBound) {
            bestBound = bound;
            // The next run overwrites fit, so the winning state has to be put into best now.
            best.setState(fit.tau(), fit.parameters());
            haveBest = true;
        }
    }

    if (haveBest) {
        const BestMergeOutcome outcome = mergeBestFiles(
            files.bestModel, files.bestBound, bestBound, files.precision,
            [&](std::ofstream& out) {
                out << std::fixed << std::setprecision(files.precision);
                writeExpandedModel(out, best);
            });
        // Other merge outcomes are not losses; Failed alone sets the flag.
        if (outcome == BestMergeOutcome::Failed) lost = true;
    } else if (impossibleRuns > 0) {
        // The flag needs no setting here, because recordRun set it for each impossible run.
        std::cerr << "No run reached a lower bound that can be a result (" << impossibleRuns
                  << " of " << runs << " could not be); no best result is written to "
                  << files.bestModel << " or " << files.bestBound << std::endl;
    } else {
        // Reached when every run passed recordRun and yet none rose above the lowest double, as
        // when all bounds are minus infinity.
        console() << "No run reached a finite lower bound; no best result is written"
                  << std::endl;
        lost = true;
    }
    account.write(std::cerr);
}

namespace {

// The run as the per-run table and the account show it.
RunRecord tableRecord(const GroupedRunRecord& run, const GroupedExcessTrustModel& fitted) {
    // Reads the parameters from the fitted model, not from the run's record, so it must be called
    // before that model is fitted again.
    RunRecord record;
    record.run = run.runNumber;
    record.bound = run.outcome.bound;
    record.fit.ending = groupedFitEnding(run.outcome.ended);
    record.fit.tested = true;
    record.fit.iterations = static_cast<int>(run.outcome.iterations);
    record.fit.relativeBoundChange = run.outcome.lastRelativeChange;
    // Both kinds of unsolved M-step count alike: 2 singular and 1 without a step give 3.
    record.fit.newtonCutShort =
        static_cast<int>(run.outcome.singularMSteps + run.outcome.noStepMSteps);
    record.cpuSeconds = run.outcome.cpuSeconds;
    const GroupedExcessTrustModel::Parameters& p = fitted.parameters();
    record.extremeParameters = extremeParameters(p.theta, p.negDen, p.negRec, p.posRec);
    record.duplicateClasses = duplicatedClasses(p.theta);
    return record;
}

}  // namespace

void GroupedEstimation::appendRunTableLine(const RunRecord& record, const ResultFiles& files) {
    if (files.runTable.empty()) return;
    const std::string line = runTableLine(record, files.precision);
    std::string problem;
    if (appendToFile(files.runTable, line, &problem,
                     run_table::headerLine(run_table::kRunColumn) + "\n"))
        return;
    std::cerr << "The line " << visibleText(line) << " could not be appended whole to "
              << files.runTable << " (" << problem << ")" << std::endl;
    // The failure is remembered but not returned: a run missing from the table can still become
    // the best.
    lost = true;
}

// Writes the run's lines and its account entry first and judges it afterwards, so an impossible
// run is on record too. False keeps the run out of the choice of the best.
bool GroupedEstimation::recordRun(const GroupedRunRecord& record, const ResultFiles& files,
                                  const GroupedExcessTrustModel& fitted,
                                  ConvergenceAccount& account) {
    const double bound = record.outcome.bound;
    std::ostringstream line;
    line << std::fixed << std::setprecision(files.precision) << record.runNumber << "\t"
         << bound << "\n";
    if (!appendRunLine(files.perRunBounds, line.str())) lost = true;
    const RunRecord tableLine = tableRecord(record, fitted);
    appendRunTableLine(tableLine, files);
    // Divergence is checked first and rules the run out even when its bound looks possible.
    // Otherwise a null reason means that the bound is neither positive nor NaN; minus infinity
    // passes here.
    const char* reason = record.outcome.ended == GroupedFitEnd::Diverged
                             ? "a parameter passed 1000 in magnitude, where the bound is lost "
                               "to rounding: the likelihood has no finite maximum on this "
                               "network"
                             : impossibleBoundReason(bound);
    account.add(tableLine, reason == nullptr);
    if (reason == nullptr) return true;
    reportImpossibleRun(record.runNumber, bound, reason, files.perRunBounds);
    lost = true;
    return false;
}

}  // namespace korvane
