#ifndef KORVANE_SUMMARY_ICLSUMMARY_H
#define KORVANE_SUMMARY_ICLSUMMARY_H

#include <string>
#include <vector>

#include "format/RunTable.h"
#include "summary/EstimationResults.h"
#include "summary/TsvTable.h"

// Model choice over the studies of one estimation output directory: the ICL
// of every best fit, how often the best bound was reached, and which class
// count the ICL prefers; where the directory has run tables, how the runs
// ended.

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

    // The best run: the run of the per-run file with the highest bound that
    // can be a result (isPossibleBound; the first of equal ones).
    bool hasBestRun = false;
    unsigned long bestRun = 0;
    double bestRunBound = 0.0;

    // From the run table, where the study has one (hasRunTable); counts are
    // of one row per run number (oneRowPerNumber).
    bool hasRunTable = false;
    size_t tableRuns = 0;
    size_t runsConverged = 0;
    size_t runsAtLimit = 0;
    // The best run's row: the row with its run number and its bound as the
    // per-run file has it. Without one, whether the best run converged or is
    // marked is not known.
    bool bestRunInTable = false;
    run_table::Row bestRunRow;
    // Highest minus lowest bound of the rows whose bound can be a result;
    // without such rows there is none.
    bool hasBoundSpread = false;
    double boundSpread = 0.0;
};

// One row per study, in the order given. The highest ICL is marked on one
// row; among equal values the first (the smallest class count) is marked.
std::vector<IclRow> summarizeIcl(const std::vector<StudyResults>& studies);

// Columns K, iterations, e_steps, N, runs, best_bound, ICL, runs_at_best,
// highest_ICL, more_starts (the last two as 1 or 0). When any row has a run
// table, also table_runs, runs_converged, best_converged (1 or 0),
// bound_spread and best_marked (1 or 0), each NOT_FROM_A_RUN_TABLE where
// the row has no table or the value is not known from it.
TsvTable iclTable(const std::vector<IclRow>& rows);

// The cell of a run-table column that the table cannot give.
inline constexpr const char* NOT_FROM_A_RUN_TABLE = "NA";

// The row of the highest ICL sits at the largest K of the rows, and the rows
// hold more than one K: a larger K may have a higher ICL still.
bool highestIclAtLargestK(const std::vector<IclRow>& rows);

// Most runs of the row's table stopped at the iteration limit: more than
// half of its runs.
bool mostRunsAtLimit(const IclRow& row);

}  // namespace korvane

#endif
