#ifndef KORVANE_MODEL_SIGNED_GROUPEDSTARTS_H
#define KORVANE_MODEL_SIGNED_GROUPEDSTARTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "model/DataTypes.h"
#include "random/CounterStream.h"

namespace korvane {

// Where the runs of an estimation over degree groups start. No single rule
// is safe on every network and class count, so the runs mix kinds, chosen
// by the run number (so a run range split over several jobs mixes them
// too):
//   run number % 4 == 0: a random row per group (K uniform draws each);
//   run number % 4 == 1: a soft threshold partition at quantiles, of the
//     vertices when run number / 4 is even, else of the distinct values;
//   run number % 4 == 2: a soft threshold partition at random cut points;
//   run number % 4 == 3: for K = 2 and 3, one of the best partitions of the
//     threshold search (ThresholdSearch.h), the (run number / 4 % found)-th;
//     otherwise, as with 2, random cut points.
// A threshold partition gives the classes, in order, the intervals of the
// ascending distinct sums between the cut points. Its rows are soft: the
// interval's class has a weight drawn from 0.7 to 0.9 and the others share
// the rest; hard 0/1 rows stall.
enum class StartKind {
    RandomRows,
    VertexQuantiles,
    ValueQuantiles,
    RandomThresholds,
    SearchedThresholds,
};

const char* startKindName(StartKind kind);

// The K - 1 cut points of a threshold partition: group indices, ascending;
// class j holds the groups from cut j - 1 (0 for the first) up to before
// cut j. Equal cuts leave a class without a group.
typedef std::vector<size_t> ThresholdCuts;

struct GroupedStart {
    StartKind kind = StartKind::RandomRows;
    double weight = 0;  // of a partition's own class (threshold kinds)
    ThresholdCuts cuts;
    DoubleVector rows;  // D * K, not yet normalised
};

// The cuts that give every class about N / K of the vertices (counts per
// group, ascending sums).
ThresholdCuts vertexQuantileCuts(const DoubleVector& counts, uint32_t K);
// The cuts that give every class about D / K of the groups.
ThresholdCuts valueQuantileCuts(size_t D, uint32_t K);
// The rows of a threshold partition: weight on the interval's class, the
// rest shared by the others (all of it on the one class when K = 1).
DoubleVector thresholdRows(size_t D, uint32_t K, const ThresholdCuts& cuts, double weight);

// The start of a run from its number, drawing from the run's own stream
// what the kind needs (in the order: cuts, then weight; or the D * K
// uniforms row by row). searched holds the threshold search's partitions,
// best first (empty: none).
GroupedStart startForRun(unsigned runNumber, const DoubleVector& counts, uint32_t K,
                         const std::vector<ThresholdCuts>& searched, CounterStream& stream);

// The stream of run runNumber's start under the seed: the same numbers in
// any range, split over any invocations, on any number of threads.
CounterStream runStartStream(uint64_t seed, unsigned runNumber);

// The start's kind for the per-run line, with its weight when it has one.
std::string describeStart(const GroupedStart& start);

}  // namespace korvane

#endif
