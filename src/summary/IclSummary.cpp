/*
 * Reduces the studies of one estimation directory to one row each, then turns the rows into a
 * table and two yes-or-no judgements about the model choice. summarizeIcl fills each row from the
 * study's bounds and, where there is a run table, lets addRunTable add how the runs ended. The
 * highest ICL is marked in a second pass, because it can be known only once all rows exist.
 * iclTable, highestIclAtLargestK and mostRunsAtLimit compute nothing from the studies themselves,
 * so they depend on those marks and counts being set.
 */
#include "summary/IclSummary.h"

#include <cmath>
#include <string>

#include "format/Icl.h"
#include "summary/RunTables.h"
#include "summary/Statistics.h"

namespace korvane {

namespace {

// Needs hasBestRun, bestRun and bestRunBound to be set already, because the search for the best
// run's line compares against them. Called before that, it would leave bestRunInTable false and
// the table would show the best run's ending as unknown.
void addRunTable(const std::vector<run_table::Row>& tableRows, IclRow& row) {
    row.hasRunTable = true;
    const std::vector<run_table::Row> runs = oneRowPerNumber(tableRows);
    row.tableRuns = runs.size();
    double highest = 0.0, lowest = 0.0;
    for (const run_table::Row& run : runs) {
        if (run.ended == run_table::Ending::Converged) ++row.runsConverged;
        if (run.ended == run_table::Ending::Limit) ++row.runsAtLimit;
        if (!isPossibleBound(run.bound)) continue;
        // hasBoundSpread doubles as the sign that a first bound was seen. Without it the starting
        // 0.0 would stay the highest, as no possible bound lies above 0. Bounds of -120, -100 and
        // -110 give 100 below zero as highest, 120 below as lowest and a spread of 20; a single
        // bound gives 0.
        if (!row.hasBoundSpread || run.bound > highest) highest = run.bound;
        if (!row.hasBoundSpread || run.bound < lowest) lowest = run.bound;
        row.hasBoundSpread = true;
    }
    if (row.hasBoundSpread) row.boundSpread = highest - lowest;
    // Among all rows, not only the counted ones: the best run's line is the
    // one with its bound, whichever line of its run number counts.
    if (row.hasBestRun)
        for (const run_table::Row& run : tableRows)
            if (run.number == row.bestRun && run.bound == row.bestRunBound) {
                // The bounds are compared exactly, so that a run number used again with another
                // bound does not lend its ending or marks to the best run.
                row.bestRunInTable = true;
                row.bestRunRow = run;
                break;
            }
}

std::string flag(bool value) {
    return value ? "1" : "0";
}

}  // namespace

std::vector<IclRow> summarizeIcl(const std::vector<StudyResults>& studies) {
    std::vector<IclRow> rows;
    for (const StudyResults& study : studies) {
        IclRow row;
        row.suffix = study.suffix;
        row.numOfVertices = study.model.numOfVertices;
        row.numOfRuns = study.runs.size();
        row.bestBound = study.bestBound;
        row.icl = integratedClassificationLikelihood(study.bestBound, study.model.numOfVertices,
                                                     study.model.numOfClasses);
        // Counted against the stored best bound, not the highest of the listed runs. With a best
        // of -5000 the tolerance is 0.005, so -5000.004 counts and -5000.006 does not. If the best
        // came from a run that is not listed, the count can be 0, which also asks for more starts.
        for (const RunBound& run : study.runs)
            if (isWithinRelative(run.bound, study.bestBound, SAME_OPTIMUM_TOLERANCE))
                ++row.runsAtBest;
        row.needsMoreStarts = row.runsAtBest <= 1;
        for (const RunBound& run : study.runs)
            if (isPossibleBound(run.bound) && (!row.hasBestRun || run.bound > row.bestRunBound)) {
                // The flag lets the first possible bound in, since bestRunBound starts at 0. Later
                // ones must be strictly greater, so equal bounds keep the earlier run.
                row.hasBestRun = true;
                row.bestRun = run.run;
                row.bestRunBound = run.bound;
            }
        if (study.hasRunTable) addRunTable(study.tableRows, row);
        rows.push_back(row);
    }
    // Strictly greater, so that a tie keeps the earlier, simpler model; a NaN
    // ICL (a bound that is not a number) never wins.
    bool found = false;
    size_t best = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (std::isnan(rows[i].icl)) continue;
        // The first ICL that is a number is taken unconditionally: were best left at a NaN in row
        // 0, every comparison with it would be false and no row could replace it. ICLs of NaN,
        // -900, -850 and -850 mark the third row.
        if (!found || rows[i].icl > rows[best].icl) best = i;
        found = true;
    }
    if (found) rows[best].highestIcl = true;
    return rows;
}

TsvTable iclTable(const std::vector<IclRow>& rows) {
    std::vector<std::string> header = {"K",           "iterations", "e_steps", "N",
                                       "runs",        "best_bound", "ICL",     "runs_at_best",
                                       "highest_ICL", "more_starts"};
    // Directories without run tables keep the table of older builds, byte
    // for byte; with them the suffix comes last.
    bool withRunTables = false;
    // One study with a run table widens the whole table. The names added here and the cells pushed
    // further down must stay in the same order.
    for (const IclRow& row : rows) withRunTables = withRunTables || row.hasRunTable;
    if (withRunTables)
        for (const char* column : {"table_runs", "runs_converged", "best_converged", "bound_spread",
                                   "best_marked", "suffix"})
            header.push_back(column);
    TsvTable table(header);
    for (const IclRow& row : rows) {
        std::vector<std::string> cells = {std::to_string(row.suffix.numOfClasses),
                                          std::to_string(row.suffix.maxIterations),
                                          std::to_string(row.suffix.maxESteps),
                                          std::to_string(row.numOfVertices),
                                          std::to_string(row.numOfRuns),
                                          formatNumber(row.bestBound),
                                          formatNumber(row.icl),
                                          std::to_string(row.runsAtBest),
                                          flag(row.highestIcl),
                                          flag(row.needsMoreStarts)};
        if (withRunTables) {
            const std::string unknown = NOT_FROM_A_RUN_TABLE;
            // The ending and the marks of the best run are known only if its own line was found; a
            // run table without that line still gives the counts and the spread.
            const bool best = row.hasRunTable && row.bestRunInTable;
            cells.push_back(row.hasRunTable ? std::to_string(row.tableRuns) : unknown);
            cells.push_back(row.hasRunTable ? std::to_string(row.runsConverged) : unknown);
            cells.push_back(best ? flag(row.bestRunRow.ended == run_table::Ending::Converged)
                                 : unknown);
            cells.push_back(row.hasRunTable && row.hasBoundSpread ? formatNumber(row.boundSpread)
                                                                  : unknown);
            cells.push_back(best ? flag(row.bestRunRow.marks.any()) : unknown);
            // The suffix of the study's file names, as the other commands
            // take it (--suffix), so that tables join on it.
            cells.push_back(row.suffix.text());
        }
        table.addRow(cells);
    }
    return table;
}

// Works on class counts instead of row positions, as several rows may share a K with different
// limits. For K of 2, 3 and 4 the answer is true only if the marked row has 4. It is false for no
// rows, for a single K and when no row is marked.
bool highestIclAtLargestK(const std::vector<IclRow>& rows) {
    if (rows.empty()) return false;
    unsigned largest = rows.front().suffix.numOfClasses, smallest = largest;
    const IclRow* highest = nullptr;
    for (const IclRow& row : rows) {
        const unsigned k = row.suffix.numOfClasses;
        if (k > largest) largest = k;
        if (k < smallest) smallest = k;
        if (row.highestIcl) highest = &row;
    }
    return highest != nullptr && smallest < largest && highest->suffix.numOfClasses == largest;
}

bool mostRunsAtLimit(const IclRow& row) {
    // Doubling the count avoids the rounding of an integer half: 3 of 5 runs give 6 > 5, which is
    // true, while 2 of 4 give 4 > 4, which is not. An empty table gives false.
    return row.hasRunTable && 2 * row.runsAtLimit > row.tableRuns;
}

}  // namespace korvane
