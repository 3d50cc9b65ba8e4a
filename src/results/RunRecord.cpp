/*
 * Turns a finished run's record into the text of the per-run table. The fit's ending and the marks
 * are first translated into the table format's own types, and the whole line and the single column
 * texts start from the same two translations, so that they cannot disagree on the values.
 */
#include "results/RunRecord.h"

#include <cmath>

#include "format/RunTable.h"

namespace korvane {

namespace {

run_table::Ending tableEnding(FitOutcome::Ending ending) {
    switch (ending) {
        case FitOutcome::Ending::Converged:
            return run_table::Ending::Converged;
        case FitOutcome::Ending::NewtonNoStep:
            return run_table::Ending::NewtonNoStep;
        case FitOutcome::Ending::NewtonSingular:
            return run_table::Ending::NewtonSingular;
        case FitOutcome::Ending::Diverged:
            return run_table::Ending::Diverged;
        case FitOutcome::Ending::Lowered:
            return run_table::Ending::Lowered;
        // Both endings become Limit, so the table does not tell an abandoned fit from one that
        // reached its iteration limit.
        case FitOutcome::Ending::IterationLimit:
        case FitOutcome::Ending::Abandoned:
            break;
    }
    return run_table::Ending::Limit;
}

run_table::Marks tableMarks(const RunRecord& record) {
    run_table::Marks marks;
    marks.extremeParameters = record.extremeParameters;
    marks.duplicateClasses = record.duplicateClasses;
    marks.newtonCuts = static_cast<unsigned long>(record.fit.newtonCutShort);
    return marks;
}

}  // namespace

std::string RunRecord::marks() const {
    return run_table::marksField(tableMarks(*this));
}

std::string RunRecord::ended() const {
    return run_table::endingWord(tableEnding(fit.ending));
}

std::string runTableLine(const RunRecord& record, int boundPrecision) {
    run_table::Row row;
    row.number = static_cast<unsigned long>(record.run);
    row.bound = record.bound;
    row.iterations = static_cast<unsigned long>(record.fit.iterations);
    row.ended = tableEnding(record.fit.ending);
    row.largestChange = record.fit.largestChange;
    // NaN in the fit means that there is no relative bound change; the flag carries this to the
    // row, whose value field still holds the NaN then.
    row.hasRelativeBoundChange = !std::isnan(record.fit.relativeBoundChange);
    row.relativeBoundChange = record.fit.relativeBoundChange;
    row.cpuSeconds = record.cpuSeconds;
    row.marks = tableMarks(record);
    return run_table::rowLine(row, boundPrecision);
}

}  // namespace korvane
