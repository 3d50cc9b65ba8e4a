#ifndef KORVANE_PREPARE_DELIMITEDINPUT_H
#define KORVANE_PREPARE_DELIMITEDINPUT_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "prepare/DelimitedRows.h"
#include "prepare/PrepareOptions.h"
#include "prepare/TieCollector.h"

namespace korvane::prepare {

// What was found out about a delimited file, for the summary.
struct DelimitedLayout {
    Delimiter delimiter = Delimiter::Auto;
    bool headerRow = false;
    size_t fields = 0;                  // per row
    std::string source, target, value;  // the columns, as "1" or "2 (target)"; value empty: none
    uint64_t commentLines = 0;
    uint64_t blankLines = 0;
    uint64_t rows = 0;  // data rows read
};

// Reads an edge list into the collector: finds the delimiter and header row
// (unless given), picks the columns and hands every data row over as a tie.
// Every row must have as many fields as the first, and every value must be a
// number; otherwise an InputError names the line. Throws UsageError when a
// column does not fit the file (a position beyond its fields, a name without
// a header row).
DelimitedLayout readDelimited(std::FILE* file, const std::string& fileName,
                              const PrepareOptions& options, TieCollector& ties);

}  // namespace korvane::prepare

#endif
