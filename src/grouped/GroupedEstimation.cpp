/*
 * Runs a series of EM fits over the distinct received-sign sums of a network and keeps the best. A
 * network has to be set, by configure or setNetwork, before run is called. run builds the groups
 * and one model, searches threshold partitions once, then has fitRun fit that same model from a
 * new start for each run number. Each finished run passes to the ledger, which at the end merges
 * the best into the result files and supplies the fit kept here.
 */
#include "grouped/GroupedEstimation.h"

#include <iomanip>
#include <iostream>
#include <sstream>
#include <utility>

#include "math/RunDiagnostics.h"
#include "model/signed/DegreeGroups.h"
#include "model/signed/GroupedExcessTrustModel.h"
#include "model/signed/GroupedStarts.h"
#include "model/signed/ThresholdSearch.h"
#include "results/RunLedger.h"
#include "run/Console.h"

namespace korvane {

namespace {

// The grid of the threshold search and the partitions it keeps as starts.
constexpr size_t kSearchGridPoints = 32;
constexpr size_t kSearchedStarts = 4;

// Formats in a stream of its own, so that the precision set here does not stay behind on the
// console stream.
std::string fixed(double value, int precision) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(precision) << value;
    return text.str();
}

// The classes of a threshold partition as intervals of the sums.
std::string describeIntervals(const ThresholdCuts& cuts, const DoubleVector& values) {
    // Each cut is the index in values where the next class begins, and the last class runs to the
    // end. For values -2, -1, 0, 1, 3 and cuts 2, 2 the text is "-2 to -1, none, 0 to 3". The
    // values must be ascending for the text to describe intervals.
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

// Says over how many sums the runs fit, and warns when K exceeds them.
void announceGroups(const DegreeGroups& groups, uint32_t K) {
    console() << "Fitting over " << groups.size() << " distinct received-sign sums of "
              << groups.numOfVertices() << " vertices" << std::endl;
    // All vertices of a sum share its row: classes beyond the sums cannot
    // hold vertices of their own.
    if (K > groups.size())
        std::cerr << "korvane: warning: K = " << K << " classes over " << groups.size()
                  << " distinct received-sign sums: every vertex of a sum gets its sum's row of "
                     "class probabilities, so at most "
                  << groups.size() << " classes can differ and at least " << K - groups.size()
                  << " must stay empty or copy another; a K from 1 to " << groups.size()
                  << " fits the network as well" << std::endl;
}

// The threshold partitions that the runs may start from (GroupedStarts.h),
// the best described on the console with its score to precision decimals.
std::vector<ThresholdCuts> searchStarts(GroupedExcessTrustModel& fit, const DegreeGroups& groups,
                                        int precision) {
    RunDiagnostics diagnostics("search");
    // The search works on the model that the runs use later. What it leaves there does not matter
    // to them, since fitFromStart starts the model again from the rows of each run.
    const ThresholdSearchResult search = searchThresholds(fit, kSearchGridPoints, kSearchedStarts);
    std::cerr << diagnostics.text() << std::flush;
    // Without a kept partition there is no front to describe, and the runs are given an empty
    // list.
    if (!search.best.empty())
        console() << "Threshold search: " << search.scored << " partitions at " << search.gridPoints
                  << " cut points scored by the bound after one M-step; the best, "
                  << fixed(search.bestScore, precision) << ", has the classes "
                  << describeIntervals(search.best.front(), groups.values) << std::endl;
    return search.best;
}

}  // namespace

void GroupedEstimation::configure(const char* configurationFile, const char* delim) {
    // The class count goes along even when it is still -1, and setNetwork then settles the one
    // that is fitted.
    setNetwork(NetworkConfiguration(configurationFile, delim, numOfClasses).loadNetwork());
}

void GroupedEstimation::setNetwork(std::shared_ptr<const LoadedNetwork> loaded) {
    loadedNetwork = std::move(loaded);
    // The count settled here replaces the member, so that run and resultFilesIn use the same
    // number.
    numOfClasses = loadedNetwork->fitClassCount(numOfClasses);
}

void GroupedEstimation::setNumOfClasses(int numOfClusters) {
    numOfClasses = numOfClusters;
    // Before a network is given the count is only stored; setNetwork passes it to fitClassCount
    // later.
    if (loadedNetwork) loadedNetwork->requireClassCount(numOfClusters);
}

void GroupedEstimation::run(unsigned fromRun, long runs, const StudyFiles& files) {
    // Results of an earlier call are dropped even when no run is asked for, so bestFit is then
    // null. The lost flag is not reset: it covers all calls on this object.
    records.clear();
    best.reset();
    bestRunNumber = 0;
    if (runs <= 0) {
        reportNoRunAskedFor();
        return;
    }
    const DegreeGroups groups = network().degreeGroups();
    const uint32_t K = static_cast<uint32_t>(numOfClasses);
    announceGroups(groups, K);
    const EngineSettings& configured = network().settings();
    GroupedExcessTrustModel fit(groups, network().signCounts(), K, configured.minTau,
                                configured.minAlpha);
    // Searched once, before the first run, and shared by all runs, as the partitions depend on the
    // network and K and not on the run number.
    const std::vector<ThresholdCuts> searched = searchStarts(fit, groups, files.precision);
    GroupedRunLedger ledger(files, fit, settings.maxIterations);
    for (long r = 0; r < runs; ++r) {
        // Runs are numbered on from fromRun: fromRun = 5 with runs = 3 fits 5, 6 and 7.
        const GroupedRunRecord record =
            fitRun(fit, groups, searched, fromRun + static_cast<unsigned>(r), files.precision);
        records.push_back(record);
        // The ledger has to see the fit now, because the next run overwrites the same model.
        ledger.record(record, fit);
    }
    ledger.mergeBest(runs);
    if (ledger.hasBest()) {
        // The ledger is local to this call, so the best fit is placed in a model that this object
        // owns and that bestFit can still return afterwards.
        best = std::make_unique<GroupedExcessTrustModel>(ledger.bestFit());
        bestRunNumber = ledger.bestRun();
    }
    // Only ever raised, so a later call without losses does not hide an earlier one.
    if (ledger.hasLostResults()) lost = true;
    ledger.writeAccount(std::cerr);
}

GroupedRunRecord GroupedEstimation::fitRun(GroupedExcessTrustModel& fit, const DegreeGroups& groups,
                                           const std::vector<ThresholdCuts>& searched,
                                           unsigned runNumber, int precision) const {
    GroupedRunRecord record;
    record.runNumber = runNumber;
    // Each run gets a new stream made from the seed and its own number, so its draws do not depend
    // on how many runs came before it in this call.
    CounterStream stream =
        runStartStream(static_cast<uint64_t>(network().settings().runSeed), record.runNumber);
    // The start sees the vertex count of each group, not just the number of groups, and its rows
    // are what the model is started from below.
    const GroupedStart start =
        startForRun(record.runNumber, groups.counts, fit.numOfClasses(), searched, stream);
    record.start = describeStart(start);
    {
        RunDiagnostics diagnostics("run");
        // Starts the model afresh and iterates to an end, leaving the run's final state in fit for
        // the caller to record.
        record.outcome = fitFromStart(fit, start.rows, settings);
        std::cerr << diagnostics.text() << std::flush;
    }
    // Printed for every ending, so a diverged or not finite run also shows its bound, with the
    // name of its ending beside it.
    console() << "Run " << record.runNumber << ": lower bound "
              << fixed(record.outcome.bound, precision) << " after " << record.outcome.iterations
              << " EM iterations, " << groupedFitEndName(record.outcome.ended)
              << " (start: " << record.start << ")" << std::endl;
    return record;
}

}  // namespace korvane
