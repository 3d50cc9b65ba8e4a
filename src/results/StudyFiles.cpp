/*
 * Builds the four paths of a study by joining the directory, a slash and a name made from the
 * suffix; precision keeps its default.
 */
#include "results/StudyFiles.h"

#include "format/ResultFileNames.h"
#include "format/RunTable.h"

namespace korvane {

StudyFiles StudyFiles::in(const std::string& directory, const std::string& suffix) {
    StudyFiles files;
    files.perRunBounds = directory + "/" + resultFileName(kPerRunBoundsPrefix, suffix);
    files.bestModel = directory + "/" + resultFileName(kBestModelPrefix, suffix);
    files.bestBound = directory + "/" + resultFileName(kBestBoundPrefix, suffix);
    files.runTable = directory + "/" + run_table::runsFileName(suffix);
    return files;
}

}  // namespace korvane
