#ifndef KORVANE_SUMMARY_INTERRUPTEDMERGE_H
#define KORVANE_SUMMARY_INTERRUPTEDMERGE_H

#include <ostream>
#include <string>
#include <vector>

#include "summary/ByteFile.h"

// A best pair whose merge stopped, or whose second rename failed, between
// its two renames: the new model stands in bestModel_S.txt, its bound waits
// in bestICL_S.txt.pending (format/PendingBound.h) and bestICL_S.txt still
// holds the bound of the model before. Every reader of a best pair reads it
// as the model and the pending bound, and says so; the next merge into the
// directory completes the pair.

namespace korvane {

struct InterruptedMerge {
    // A pending bound that belongs to the model in place and is not yet
    // beside it.
    bool found = false;
    std::string bound;  // as written
    double value = 0;
    // For standard error: what was found and how it is read, or why a
    // pending bound there could not be judged; empty when there is nothing
    // to say.
    std::string note;
};

// The interrupted merge of the best model at modelPath (a file named
// bestModel_S.txt), opened as model. A pending bound of another model (a
// merge in progress, or one stopped before it renamed its model) is no
// concern of the reader's and is passed over in silence.
InterruptedMerge findInterruptedMerge(const std::string& modelPath, const ByteFile& model);

// Writes the notes on err, each once, in order.
void reportInterruptedMerges(const std::vector<std::string>& notes, std::ostream& err);

}  // namespace korvane

#endif
