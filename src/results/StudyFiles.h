#ifndef KORVANE_RESULTS_STUDYFILES_H
#define KORVANE_RESULTS_STUDYFILES_H

#include <string>

namespace korvane {

// The result files of one study of an output directory (a class count K
// with the EM-iteration and E-step limits I and E): the per-run bounds, the
// best model and its bound, and the per-run table, named with the suffix
// K_I_E as every estimation mode names them (format/ResultFileNames.h), so
// that the runs of every mode and of korvane-study combine.
struct StudyFiles {
    std::string perRunBounds;
    std::string bestModel;
    std::string bestBound;
    std::string runTable;  // the per-run table; none when empty
    int precision = 10;    // decimals of the bounds written

    // The four files of the suffix K_I_E (studySuffix) in the directory.
    static StudyFiles in(const std::string& directory, const std::string& suffix);
    // No file: the runs are recorded in memory only (a fit handed back to
    // its caller as values).
    static StudyFiles none() { return StudyFiles(); }
    bool inMemory() const { return perRunBounds.empty(); }
};

}  // namespace korvane

#endif
