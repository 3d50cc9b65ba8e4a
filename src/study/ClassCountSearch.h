#ifndef KORVANE_STUDY_CLASSCOUNTSEARCH_H
#define KORVANE_STUDY_CLASSCOUNTSEARCH_H

#include <cstdint>
#include <functional>
#include <ostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "grouped/GroupedFit.h"
#include "grouped/GroupedRunLedger.h"
#include "model/signed/DegreeGroups.h"
#include "model/signed/GroupedExcessTrustModel.h"
#include "model/signed/ThresholdSearch.h"
#include "results/StudyFiles.h"

namespace korvane {

// How the search over the class counts explores and when it stops.
struct ClassCountSearchRules {
    uint64_t seed = 1;        // of the runs' start streams
    long firstStarts = 4;     // random and threshold starts of every K at first
    int agreeingRuns = 3;     // runs that must reach a K's best
    double agreement = 1e-9;  // relative distance within which a run reaches it
    long maxRuns = 60;        // runs of one K at most (from every kind of start)
    int maxPasses = 100;      // passes over the neighbours at most
};

// The network as the fits over groups see it.
struct GroupedNetwork {
    const DegreeGroups* groups = nullptr;
    NetworkSignCounts counts;
    double minTau = 1e-10;
    double minAlpha = 1e-10;
};

// Where each class count's runs are recorded: its result files.
typedef std::function<StudyFiles(uint32_t K)> FilesOfClassCount;

// What the search knows of one class count.
struct ClassCountState {
    uint32_t K = 0;
    std::unique_ptr<GroupedRunLedger> ledger;
    std::vector<double> bounds;  // of the runs whose bound can be a result
    long runs = 0;               // every run fitted, whatever its bound
    long runsAtBest = 0;
    std::string foundBy;  // the kind of start of the best run
    bool hitCap = false;  // maxRuns reached before agreeingRuns did
    unsigned nextStartRun = 1;
    unsigned nextNeighbourRun = 0;
    std::vector<ThresholdCuts> searched;  // the threshold search's (K = 2, 3)
};

// Fits K = kMin ... kMax over degree groups and looks for each K's optimum:
// the random and threshold starts of mode 3 (run numbers 1, 2, ...), then
// starts made from the neighbours' best fits (every class of K - 1's best
// split in two, and once the largest copied; every pair of K + 1's classes
// adjacent on the line of sums merged; at the two ends of the range, where
// a neighbour is missing, K's own best with an adjacent pair merged and the
// largest other class split), repeated while some K's best rises, whatever
// the cap; then more starts for every K whose best fewer than agreeingRuns
// runs reached, until they do or the cap of runs is met, and the
// neighbours again after any rise. Runs from neighbours are numbered from kNeighbourRuns + 1, so
// that they never share a number with a start of mode 3.
//
// Every run's start depends on the seed and its run number alone, or on the
// neighbour's best at the time its pass began; the runs of a pass run side
// by side and are recorded in their order, so the search gives the same
// bytes on any number of threads.
class ClassCountSearch {
public:
    static constexpr unsigned kNeighbourRuns = 1000000000u;

    ClassCountSearch(const GroupedNetwork& network, const GroupedFitSettings& fitSettings,
                     const ClassCountSearchRules& rules, FilesOfClassCount files);
    ~ClassCountSearch();

    // Adds the class counts from..to (those not yet there) and searches
    // until no K's best rises and every K agrees or has hit the cap.
    void search(uint32_t from, uint32_t to);

    // The class counts searched, ascending.
    const std::map<uint32_t, ClassCountState>& states() const { return byK; }
    // Merges every K's best into its best files and writes every K's account
    // to out; returns false when a result was lost.
    bool finish(std::ostream& accounts);

    long runsFitted() const { return fittedRuns; }

private:
    struct Task;
    struct Result;
    // Runs the tasks side by side and records them in order; returns the
    // class counts whose best rose beyond the agreement distance.
    std::vector<uint32_t> runTasks(std::vector<Task>& tasks);
    void addStarts(std::vector<Task>& tasks, ClassCountState& state, long count);
    void addNeighbourStarts(std::vector<Task>& tasks, ClassCountState& state,
                            const std::vector<uint32_t>& changed);
    bool agrees(const ClassCountState& state) const;
    void countRunsAtBest(ClassCountState& state) const;

    GroupedNetwork network;
    GroupedFitSettings settings;
    ClassCountSearchRules rules;
    FilesOfClassCount filesOf;
    std::map<uint32_t, ClassCountState> byK;
    long fittedRuns = 0;
};

}  // namespace korvane

#endif
