/*
 * Turns the rows of a study into its outputs: the choice of K, a table with a closing line,
 * warnings, and a tab-separated file. chooseClassCount has to run first, because the report and
 * the warnings take the index it returns, while the file and the list of capped K read the mark it
 * leaves in the row. The rows are expected in ascending K. A row without a best fit takes no part
 * in the choice and shows NA for its bound and ICL.
 */
#include "study/StudyReport.h"

#include <cstdio>
#include <iomanip>
#include <sstream>

#include "format/AtomicWrite.h"
#include "format/StudyTable.h"

namespace korvane {
namespace study {

namespace {

// The digits count places after the decimal point, zeros included, so fixed(-1234.5, 4) gives
// "-1234.5000".
std::string fixed(double value, int digits) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(digits) << value;
    return text.str();
}

}  // namespace

int chooseClassCount(std::vector<StudyRow>& rows) {
    int chosen = -1;
    for (size_t r = 0; r < rows.size(); ++r) {
        // Clearing every mark first leaves at most one row marked, even when the rows were marked
        // by an earlier call.
        rows[r].chosen = false;
        if (!rows[r].hasBest) continue;
        // The strict comparison keeps the earlier row on a tie, which is the smaller K only
        // because the rows ascend. ICLs of -110, -100 and -100 for K = 1, 2, 3 give index 1, so K
        // = 2.
        if (chosen < 0 || rows[r].icl > rows[static_cast<size_t>(chosen)].icl)
            chosen = static_cast<int>(r);
    }
    if (chosen >= 0) rows[static_cast<size_t>(chosen)].chosen = true;
    return chosen;
}

void writeReport(std::ostream& out, const std::vector<StudyRow>& rows, int chosen) {
    out << "K\tbest_bound\tICL\truns\truns_at_best\tdistinct_classes\tfound_by\n";
    for (const StudyRow& row : rows) {
        out << row.K << '\t' << (row.hasBest ? fixed(row.bestBound, 4) : "NA") << '\t'
            << (row.hasBest ? fixed(row.icl, 4) : "NA") << '\t' << row.runs << '\t'
            << row.runsAtBest << '\t' << row.distinctClasses << '\t'
            << (row.foundBy.empty() ? "-" : row.foundBy) << (row.hitCap ? " (cap)" : "") << '\n';
    }
    if (chosen < 0) {
        out << "No K has a fit whose bound can be a result: none is chosen\n";
        return;
    }
    const StudyRow& best = rows[static_cast<size_t>(chosen)];
    int runnerUp = -1;
    for (size_t r = 0; r < rows.size(); ++r) {
        // The runner-up is the best of the remaining fitted rows, whatever its K. It stays -1 when
        // the chosen row is the only one with a fit, and the line then ends without a lead.
        if (static_cast<int>(r) == chosen || !rows[r].hasBest) continue;
        if (runnerUp < 0 || rows[r].icl > rows[static_cast<size_t>(runnerUp)].icl)
            runnerUp = static_cast<int>(r);
    }
    out << "Chosen: K = " << best.K << " (" << best.suffix << "), ICL " << fixed(best.icl, 4);
    if (runnerUp >= 0) {
        const StudyRow& second = rows[static_cast<size_t>(runnerUp)];
        out << ", " << fixed(best.icl - second.icl, 4) << " above the runner-up K = " << second.K;
    }
    out << '\n';
}

void writeWarnings(std::ostream& err, const std::vector<StudyRow>& rows, int chosen,
                   bool rangeCanGrow, uint32_t maxK, long maxRuns) {
    if (chosen >= 0 && rows.size() > 1) {
        const StudyRow& best = rows[static_cast<size_t>(chosen)];
        // The first and last rows stand for the ends of the range, which relies on the ascending
        // order. At the lower end K = 1 gets no warning, since no smaller K exists.
        if (best.K == rows.back().K)
            err << "Warning: the chosen K = " << best.K
                << " is the largest of the range: a larger K may have a higher ICL; "
                << (rangeCanGrow ? "the range stopped at --max-k " + std::to_string(maxK)
                                 : std::string("give --k a larger upper end, or --extend"))
                << "\n";
        else if (best.K == rows.front().K && best.K > 1)
            err << "Warning: the chosen K = " << best.K
                << " is the smallest of the range: a smaller K may have a higher ICL; give --k "
                   "a smaller lower end\n";
        if (best.hitCap)
            err << "Warning: the chosen K = " << best.K << " reached the cap of " << maxRuns
                << " runs with only " << best.runsAtBest
                << " at its best bound: a better optimum may exist; raise --max-runs\n";
    }
    std::string capped;
    for (const StudyRow& row : rows)
        if (row.hitCap && !row.chosen)
            capped += (capped.empty() ? "" : ", ") + std::to_string(row.K);
    if (!capped.empty())
        err << "K that reached the cap of " << maxRuns
            << " runs before enough runs agreed: " << capped << "\n";
    // A row without a best keeps distinctClasses at 0, which is below any K from 1 up, so hasBest
    // has to be tested to keep it out of this warning.
    for (const StudyRow& row : rows)
        if (row.hasBest && row.distinctClasses < row.K)
            err << "K = " << row.K << ": the best fit has " << row.distinctClasses
                << " distinct classes of " << row.K
                << " (the others duplicate them): no start of the study found more distinct "
                   "ones, so the data support no more than "
                << row.distinctClasses << " here\n";
}

bool writeStudyTable(const std::string& path, const std::vector<StudyRow>& rows,
                     const std::string& network, std::ostream& err) {
    TemporaryFile file(path);
    const bool written = file.write([&](std::ofstream& out) {
        out << study_table::headerLine() << '\n';
        for (const StudyRow& row : rows) {
            // The values must follow the column order of headerLine(). NA and - fill the gaps so
            // that a missing fit or origin does not leave a field empty, and the bounds carry ten
            // decimals here against four in the report.
            out << row.K << '\t' << row.suffix << '\t'
                << (row.hasBest ? fixed(row.bestBound, 10) : "NA") << '\t'
                << (row.hasBest ? fixed(row.icl, 10) : "NA") << '\t' << row.runs << '\t'
                << row.runsAtBest << '\t' << (row.foundBy.empty() ? "-" : row.foundBy) << '\t'
                << row.distinctClasses << '\t' << (row.hitCap ? 1 : 0) << '\t'
                << (row.chosen ? 1 : 0) << '\t' << network << '\n';
        }
    });
    // commit() is reached only after a successful write, so a failed write is not committed to
    // path.
    if (written && file.commit()) return true;
    err << "The study table " << path << " could not be written (" << file.problem() << ")\n";
    return false;
}

}  // namespace study
}  // namespace korvane
