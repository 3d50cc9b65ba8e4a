#ifndef KORVANE_GROUPED_GROUPEDESTIMATION_H
#define KORVANE_GROUPED_GROUPEDESTIMATION_H

#include <memory>
#include <string>
#include <vector>

#include "grouped/GroupedFit.h"
#include "grouped/GroupedRunLedger.h"
#include "model/signed/DegreeGroups.h"
#include "model/signed/GroupedExcessTrustModel.h"
#include "model/signed/ThresholdSearch.h"
#include "network/LoadedNetwork.h"
#include "results/StudyFiles.h"

namespace korvane {

// The estimation over the distinct received-sign sums (mode 3): the
// configuration, the network and its checks are those of the per-vertex
// estimation (LoadedNetwork); the fit holds one row of tau per distinct sum.
// Every run starts by the start rule (GroupedStarts.h), runs to convergence,
// prints one line and is recorded by the run ledger; the best run is merged
// into the same best files as the per-vertex estimation, with tau expanded
// to one row per vertex, so that runs of both kinds combine.
class GroupedEstimation {
public:
    // Reads the configuration and loads the network it names, as the
    // per-vertex engine does (EMEngine::configure), then fits that network
    // (setNetwork).
    void configure(const char* configurationFile, const char* delim);
    // Fits the network given, with the class count set before, else the
    // configuration's: one the network cannot hold throws UnusableInput
    // (LoadedNetwork::fitClassCount).
    void setNetwork(std::shared_ptr<const LoadedNetwork> loaded);
    const LoadedNetwork& network() const { return *loadedNetwork; }

    int getNumOfClasses() const { return numOfClasses; }
    // Once a network is given, a count from 1 to N whose 1/K stays above
    // the floors, else throws UnusableInput (status -1).
    void setNumOfClasses(int numOfClusters);
    // The result files of this estimation's class count and limits in the
    // directory.
    StudyFiles resultFilesIn(const std::string& directory) const {
        return network().settings().resultFilesIn(directory, numOfClasses);
    }

    // Fits the runs numbered fromRun to fromRun + runs - 1 and merges the best.
    void run(unsigned fromRun, long runs, const StudyFiles& files);

    // True once a result could not be written or a run ended with a bound
    // that cannot be a result.
    bool hasLostResults() const { return lost; }
    // The best fit of the last call of run, when a run could be a best
    // (null otherwise), and its run number.
    const GroupedExcessTrustModel* bestFit() const { return best.get(); }
    unsigned bestRun() const { return bestRunNumber; }
    // The runs of the last call of run, in run order.
    const std::vector<GroupedRunRecord>& runRecords() const { return records; }
    // The iteration rules of every run; the defaults are mode 3's.
    GroupedFitSettings& fitSettings() { return settings; }

private:
    // One run from its start (GroupedStarts.h) to convergence on fit, said
    // on the console with its bound to precision decimals.
    GroupedRunRecord fitRun(GroupedExcessTrustModel& fit, const DegreeGroups& groups,
                            const std::vector<ThresholdCuts>& searched, unsigned runNumber,
                            int precision) const;

    std::shared_ptr<const LoadedNetwork> loadedNetwork;
    int numOfClasses = -1;  // -1 until set
    GroupedFitSettings settings;
    std::vector<GroupedRunRecord> records;
    std::unique_ptr<GroupedExcessTrustModel> best;
    unsigned bestRunNumber = 0;
    bool lost = false;
};

}  // namespace korvane

#endif
