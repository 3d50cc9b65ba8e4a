#ifndef KORVANE_SUMMARY_RUNTABLES_H
#define KORVANE_SUMMARY_RUNTABLES_H

#include <string>
#include <vector>

#include "format/RunTable.h"

// Reading a run table, runs_K_I_E.tsv of an estimation output directory or
// refits.tsv of an estimates directory (format/RunTable.h, shared with the
// writer).

namespace korvane {

// A line of a run table that is not a whole row: what a kill leaves of an
// append (the last line without its line end, or a line cut short and ended
// by the next append), or of the header line. It is skipped.
struct SkippedTableLine {
    size_t lineNumber = 0;  // 1-based
    std::string text;
    std::string reason;  // for the warning, e.g. "the last line has no line end"
};

struct RunTableFile {
    std::vector<run_table::Row> rows;  // every whole row, in file order, repeats included
    std::vector<SkippedTableLine> skipped;
};

// The rows of a table whose header begins with firstColumn
// (run_table::kRunColumn or kSampleColumn). Empty lines are skipped, and so
// is an empty file (no rows). A first line that is neither the header nor
// the start of it is an InputError (not a run table); a first line that is
// the header cut short, and any later line that is not a whole row (the
// eight fields of the format, or ten in refits.tsv, the last line of the
// file with its line end), is listed and skipped. The header of refits.tsv
// has the classes and agreement columns or not (tables of older builds),
// and so may each of its rows, whatever its header: a row without them has
// no class matching.
RunTableFile readRunTable(const std::string& path, const char* firstColumn);
// The same of the lines of a table (TextFields.h, linesOf) that path names.
RunTableFile runTableOfLines(const std::string& path, const std::vector<std::string>& lines,
                             bool lastLineEnded, const char* firstColumn);

// One row per run (or sample) number, in the order first met: a range run
// again writes its runs again. Of two rows with one number the one with the
// higher bound counts (a bound that is not a number loses; of equal bounds
// the first stays), as the per-run file counts them.
std::vector<run_table::Row> oneRowPerNumber(const std::vector<run_table::Row>& rows);

// Whether a bound can be a result: a number, not positive (the lower bound
// of a log-likelihood of discrete data never is), not minus infinity.
bool isPossibleBound(double bound);

}  // namespace korvane

#endif
