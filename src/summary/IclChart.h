#ifndef KORVANE_SUMMARY_ICLCHART_H
#define KORVANE_SUMMARY_ICLCHART_H

#include <string>
#include <vector>

#include "summary/EstimationResults.h"
#include "summary/IclSummary.h"

// The chart of `korvane-summary icl --svg`, in three panels over a shared
// axis of class counts K.
//
// - Above, the ICL of every row (one line per pair of iteration limits),
//   the highest ringed and captioned above the ring, where no line can run
//   (every ICL lies below it); rows whose best bound only one run reached
//   (more_starts) are drawn hollow inside an orange ring.
// - In the middle, each row's distance below the highest ICL on a log scale
//   (log10(1 + distance)), each point labelled with it: on the ICL's own axis
//   K = 1 sets the range, and the K near the choice, tens to hundreds of
//   units apart on real networks, form a flat line exactly where K is read.
// - Below, the lower bound of every run of the per-run files as points,
//   spread sideways within their K, with the stored best bound as a bar
//   across them, and under the axis how many runs reached the best and,
//   from the run tables, how many converged.
//
// Bounds and ICL get a panel each because their ranges differ: the runs of
// one K may spread over hundreds of units, which on one axis with the ICL
// would flatten the differences between the K that the ICL is read for.
//
// The legend names each pair of limits with what its runs were where the
// run tables say it (their EM iterations, range and median, and how many
// converged), and says when the runs went past the iteration limit: mode 3
// runs to convergence whatever the limits, so the limits alone would say
// the wrong thing. When the highest ICL sits at the largest K of more than
// one, a warning stands between the legend and the panels.

namespace korvane {

// rows are summarizeIcl(studies): one row per study, in the same order.
// name, where not empty, is the network's, before the title.
std::string iclChart(const std::vector<IclRow>& rows, const std::vector<StudyResults>& studies,
                     const std::string& name = "");

}  // namespace korvane

#endif
