#ifndef KORVANE_SUMMARY_ICLSUMMARY_H
#define KORVANE_SUMMARY_ICLSUMMARY_H

#include <vector>

#include "summary/EstimationResults.h"
#include "summary/TsvTable.h"

// Model choice over the studies of one estimation output directory: the ICL
// of every best fit, how often the best bound was reached, and which class
// count the ICL prefers.

namespace korvane {

// Runs whose bound lies within this fraction of the best bound count as
// having found the best.
const double SAME_OPTIMUM_TOLERANCE = 1e-6;

struct IclRow {
    StudySuffix suffix;
    unsigned numOfVertices = 0;
    size_t numOfRuns = 0;
    double bestBound = 0.0;
    double icl = 0.0;
    size_t runsAtBest = 0;
    bool highestIcl = false;
    // The best was reached by one run (or by none of the recorded ones):
    // another start may well find a higher bound.
    bool needsMoreStarts = false;
};

// One row per study, in the order given. The highest ICL is marked on one
// row; among equal values the first (the smallest class count) is marked.
std::vector<IclRow> summarizeIcl(const std::vector<StudyResults>& studies);

// Columns K, iterations, e_steps, N, runs, best_bound, ICL, runs_at_best,
// highest_ICL, more_starts (the last two as 1 or 0).
TsvTable iclTable(const std::vector<IclRow>& rows);

}  // namespace korvane

#endif
