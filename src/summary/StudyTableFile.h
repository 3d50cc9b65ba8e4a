#ifndef KORVANE_SUMMARY_STUDYTABLEFILE_H
#define KORVANE_SUMMARY_STUDYTABLEFILE_H

#include <string>
#include <vector>

#include "summary/EstimationResults.h"

// Reading OUTDIR/study.tsv, the table of a model-selection study over K
// (format/StudyTable.h): the summary takes from it the chosen K, as the
// default study of the commands that read one, and the network's name, for
// the titles of the charts.

namespace korvane {

struct StudyTableRow {
    size_t lineNumber = 0;  // 1-based
    StudySuffix suffix;
    bool chosen = false;
};

struct StudyTable {
    std::string path;
    std::vector<StudyTableRow> rows;  // in file order
    size_t chosenRow = 0;             // index into rows
    std::string network;              // may be empty

    const StudyTableRow& chosen() const { return rows[chosenRow]; }
};

// The study table of directory; false when it has none. Throws InputError,
// naming the file and the line, when it cannot be read or is not in the
// layout: the header's columns first (more may follow, for later builds),
// every line as many tab-separated fields as the header, K a class count and
// the suffix K_I_E of that K, chosen 0 or 1 and 1 on exactly one line, the
// same network on every line, and at least one line. Blank lines are skipped.
bool readStudyTable(const std::string& directory, StudyTable& table);

// The network's name from the directory's study table, empty without one.
// Throws InputError as readStudyTable.
std::string studyNetworkName(const std::string& directory);

}  // namespace korvane

#endif
