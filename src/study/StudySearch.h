#ifndef KORVANE_STUDY_STUDYSEARCH_H
#define KORVANE_STUDY_STUDYSEARCH_H

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "model/signed/DegreeGroups.h"
#include "network/LoadedNetwork.h"
#include "study/ClassCountSearch.h"
#include "study/StudyReport.h"

namespace korvane {
namespace study {

// The range of K of a study and how each K's optimum is searched.
struct StudyRange {
    uint32_t kMin = 1;
    uint32_t kMax = 10;
    bool extend = true;  // grow the range while the highest ICL is at its top
    uint32_t maxK = 30;  // the largest K it may grow to
    uint64_t seed = 1;
    long starts = 4;
    int agree = 3;
    long maxRuns = 60;
};

// The search over the class counts of one loaded network: korvane-study's
// and the library's, whether the runs are recorded in result files or in
// memory (filesOf returning StudyFiles::none()). The range is cut to the
// network's vertices.
class StudySearch {
public:
    StudySearch(std::shared_ptr<const LoadedNetwork> network, const StudyRange& range,
                FilesOfClassCount filesOf, const GroupedFitSettings& fitSettings = {});

    uint32_t numOfVertices() const { return groups.numOfVertices(); }
    const DegreeGroups& degreeGroups() const { return groups; }
    uint32_t largestK() const { return kMax; }

    // Searches K = kMin..kMax and, when the range may grow, further while
    // the highest ICL sits at its largest K, saying so on err. Throws
    // UnusableInput when the network cannot hold a K of the range.
    void run(std::ostream& err);

    // One row per K searched, ascending, and the index of the chosen one
    // (-1 when no K has a best).
    const std::vector<StudyRow>& rows() const { return table; }
    int chosen() const { return chosenRow; }
    ClassCountSearch& search() { return classCounts; }

private:
    void tabulate();

    std::shared_ptr<const LoadedNetwork> loaded;
    StudyRange range;
    DegreeGroups groups;
    uint32_t kMax = 0;
    ClassCountSearch classCounts;
    std::vector<StudyRow> table;
    int chosenRow = -1;
};

}  // namespace study
}  // namespace korvane

#endif
