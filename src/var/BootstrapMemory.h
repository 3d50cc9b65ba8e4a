#ifndef KORVANE_VAR_BOOTSTRAPMEMORY_H
#define KORVANE_VAR_BOOTSTRAPMEMORY_H

#include <cstdint>

namespace korvane {

// The memory a bootstrap of a fitted model of N vertices and K classes holds
// at the least: the K-by-K tables of the sampler and of one refit model,
// then either one sample being drawn (its ties in the sample list, in the
// per-vertex tie sets and in the block's buffer) or one refit (the working
// set of an estimation run and its sample's memberships), whichever is
// larger, since the drawing's storage is freed before the refits when they
// do not run beside it. An estimate from below: a bootstrap that needs more
// than the process can have will fail, one that needs less may still.
struct BootstrapMemoryNeed {
    double tableBytes = 0;
    double drawingBytes = 0;
    double refitBytes = 0;

    double total() const {
        return tableBytes + (drawingBytes > refitBytes ? drawingBytes : refitBytes);
    }
};

// expectedTies: the expected number of ties of one sample.
BootstrapMemoryNeed bootstrapMemoryNeed(uint32_t N, uint32_t K, double expectedTies);

}  // namespace korvane

#endif
