#ifndef KORVANE_RESULTS_BESTFILES_H
#define KORVANE_RESULTS_BESTFILES_H

#include <fstream>
#include <functional>
#include <string>

namespace korvane {

// The stored best bound of an output directory, as read before a merge.
struct StoredBound {
    enum Kind {
        Absent,      // no file, or one of white space only (left by an older run)
        Number,      // the file holds one number, possibly between white space
        Unreadable,  // the file exists but cannot be read
        NotANumber,  // the file holds something else
    };
    Kind kind = Absent;
    double value = 0;
    std::string found;  // what was found instead: the error, or the text shown
    std::string text;   // Number: the number as written
};

StoredBound readStoredBound(const std::string& path);

enum class BestMergeOutcome { Replaced, Kept, Failed };

// Merges an invocation's best run into the pair of best files that all
// invocations writing into one directory share: the best bound and the model
// fitted with it. Under the directory's lock, the temporary files of dead
// writers are removed, a bound left pending beside the model in place
// (format/PendingBound.h) is put in place, the stored bound is read and,
// when the new bound is higher once rounded to precision digits, both files
// are replaced: the model, the pending bound (naming the new model) and the
// bound are each written and flushed to the disk, then the model is renamed
// into place, then the bound, and the pending bound is removed. A kill or a
// failed write at any point leaves the old pair or the new one; only a kill
// or a failed rename between the two renames leaves the new model beside the
// old, lower bound, with its own bound pending, which every later merge
// compares with and puts in place. While it cannot be put in place, no merge
// replaces anything and every merge fails. Failed: a problem (reported on
// standard error) kept the pair as it was, or left it so.
BestMergeOutcome mergeBestFiles(const std::string& modelPath, const std::string& boundPath,
                                double bound, int precision,
                                const std::function<void(std::ofstream&)>& writeModel);

}  // namespace korvane

#endif
