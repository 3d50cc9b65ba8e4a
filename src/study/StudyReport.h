#ifndef KORVANE_STUDY_STUDYREPORT_H
#define KORVANE_STUDY_STUDYREPORT_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace korvane {
namespace study {

// One class count of a finished study, as study.tsv and the report give it.
struct StudyRow {
    uint32_t K = 0;
    std::string suffix;
    bool hasBest = false;
    double bestBound = 0;
    double icl = 0;
    long runs = 0;
    long runsAtBest = 0;
    std::string foundBy;
    unsigned long distinctClasses = 0;
    bool hitCap = false;
    bool chosen = false;
};

// The row of the chosen K: the highest ICL (on a tie the smaller K), -1
// when no K has a best. Marks it chosen.
int chooseClassCount(std::vector<StudyRow>& rows);

// The table on standard output: one line per K, then the chosen K with its
// ICL lead over the runner-up.
void writeReport(std::ostream& out, const std::vector<StudyRow>& rows, int chosen);

// Warnings on standard error: a choice at the edge of the range or on a K
// that hit the cap of runs, best fits whose classes duplicate each other.
void writeWarnings(std::ostream& err, const std::vector<StudyRow>& rows, int chosen,
                   bool rangeCanGrow, uint32_t maxK, long maxRuns);

// study.tsv (format/StudyTable.h), written whole or not at all; false with
// the reason on err when it could not be.
bool writeStudyTable(const std::string& path, const std::vector<StudyRow>& rows,
                     const std::string& network, std::ostream& err);

}  // namespace study
}  // namespace korvane

#endif
