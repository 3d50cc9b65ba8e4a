#ifndef KORVANE_VAR_SIGNED_TIESETFILLER_H
#define KORVANE_VAR_SIGNED_TIESETFILLER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/DataTypes.h"
#include "util/WorkerPool.h"

namespace korvane {

// Keeps the per-vertex tie sets of a sample up to date, block after block in
// the order given: on a helper thread while the caller draws the next block
// when a helper is allowed, else at once. Nothing reads the sets while a
// sample is being drawn, so they only need to be complete when it is done.
class TieSetFiller {
public:
    explicit TieSetFiller(EdgeSet& tieSets) : sets(tieSets) {}

    // Whether the work given from now on may run on a helper thread.
    void allowHelper(bool allowed) { helperAllowed = allowed; }
    // Empties every set, after the work given before.
    void emptySets();
    // Puts the ties (sender << 32 | receiver) into the sets after the work
    // given before; takes them from the vector, which is left empty.
    void add(std::vector<uint64_t>& ties);
    // Returns once all work given is done; rethrows its failure (such as
    // running out of memory).
    void finish() { helper.finish(); }

private:
    // Runs the work after the work given before, on a helper when one is
    // allowed and the work has enough items.
    void start(std::function<void()> work, size_t items);

    EdgeSet& sets;
    bool helperAllowed = false;
    std::vector<uint64_t> ties;  // of the block being put into the sets
    size_t tiesInSets = 0;       // added since the sets were last emptied
    // Declared last: destroyed first, it waits for the work before the
    // storage that the work uses goes.
    BackgroundWork helper;
};

}  // namespace korvane

#endif
