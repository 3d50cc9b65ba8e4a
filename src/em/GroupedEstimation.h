#ifndef KORVANE_EM_GROUPEDESTIMATION_H
#define KORVANE_EM_GROUPEDESTIMATION_H

#include <string>
#include <vector>

#include "em/EMEngine.h"
#include "em/GroupedFit.h"
#include "em/GroupedRunLedger.h"

namespace korvane {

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
    using EMEngine::getNumOfClasses;
    using EMEngine::resultFilesIn;
    using EMEngine::setNumOfClasses;

    // The network is loaded through the per-vertex engine, whose model is
    // not the one fitted: it is not named.
    GroupedEstimation() { announcesModel = false; }

    // Once configured: the network's vertices grouped by their received-sign
    // sums, its sign counts, the floors of tau and alpha, the seed of the
    // start streams (Run_Seed) and the network file's name.
    DegreeGroups degreeGroups() const;
    NetworkSignCounts signCounts() const;
    double tauFloor() const { return minTau; }
    double alphaFloor() const { return minAlpha; }
    int startSeed() const { return runSeed; }
    const std::string& networkFileName() const { return networkFile; }
    using EngineSettings::resultSuffix;

    // Fits the runs numbered fromRun to fromRun + runs - 1 and merges the best.
    void run(unsigned fromRun, long runs, const StudyFiles& files);

    // True once a result could not be written or a run ended with a bound
    // that cannot be a result.
    bool hasLostResults() const { return lost; }
    // The runs of the last call of run, in run order.
    const std::vector<GroupedRunRecord>& runRecords() const { return records; }
    // The iteration rules of every run; the defaults are mode 3's.
    GroupedFitSettings& fitSettings() { return settings; }

private:
    GroupedFitSettings settings;
    std::vector<GroupedRunRecord> records;
    bool lost = false;
};

}  // namespace korvane

#endif
