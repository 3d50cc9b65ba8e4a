#include "summary/IclSummary.h"

#include <cmath>
#include <string>

#include "format/Icl.h"
#include "summary/Statistics.h"

namespace korvane {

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
        for (const RunBound& run : study.runs)
            if (isWithinRelative(run.bound, study.bestBound, SAME_OPTIMUM_TOLERANCE))
                ++row.runsAtBest;
        row.needsMoreStarts = row.runsAtBest <= 1;
        rows.push_back(row);
    }
    // Strictly greater, so that a tie keeps the earlier, simpler model; a NaN
    // ICL (a bound that is not a number) never wins.
    bool found = false;
    size_t best = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (std::isnan(rows[i].icl)) continue;
        if (!found || rows[i].icl > rows[best].icl) best = i;
        found = true;
    }
    if (found) rows[best].highestIcl = true;
    return rows;
}

TsvTable iclTable(const std::vector<IclRow>& rows) {
    TsvTable table({"K", "iterations", "e_steps", "N", "runs", "best_bound", "ICL",
                    "runs_at_best", "highest_ICL", "more_starts"});
    for (const IclRow& row : rows) {
        table.addRow({std::to_string(row.suffix.numOfClasses),
                      std::to_string(row.suffix.maxIterations),
                      std::to_string(row.suffix.maxESteps), std::to_string(row.numOfVertices),
                      std::to_string(row.numOfRuns), formatNumber(row.bestBound),
                      formatNumber(row.icl), std::to_string(row.runsAtBest),
                      row.highestIcl ? "1" : "0", row.needsMoreStarts ? "1" : "0"});
    }
    return table;
}

}  // namespace korvane
