#ifndef KORVANE_VAR_BOOTSTRAPMEMORY_H
#define KORVANE_VAR_BOOTSTRAPMEMORY_H

#include <cstdint>

namespace korvane {

// The memory a bootstrap of a fitted model of N vertices and K classes holds
// at the least: the K-by-K tables of the sampler and of one refit model,
// then either one sample being drawn or one refit, whichever is larger,
// since the drawing's storage is freed before the refits when they do not
// run beside it. An estimate from below: a bootstrap that needs more
// than the process can have will fail, one that needs less may still.
struct BootstrapMemoryNeed {
    double tableBytes = 0;
    double drawingBytes = 0;
    double refitBytes = 0;

    double total() const {
        return tableBytes + (drawingBytes > refitBytes ? drawingBytes : refitBytes);
    }
};

// How the samples are drawn and refitted, which sets what they hold: a
// sample drawn from its own stream goes straight to its file (its classes
// and the statistics of its refit stay, 13 bytes a vertex), one drawn from
// the process's generator is held as a list of its ties; a refit over the
// groups without a row of tau per vertex holds O(N), any other refit the
// rows of tau.
struct BootstrapPlan {
    bool perSampleStreams = false;
    bool compactRefits = false;
    // The lightest of all: what any configuration needs at the least, for
    // the check before the configuration is read.
    static BootstrapPlan lightest() { return BootstrapPlan{true, true}; }
};

// expectedTies: the expected number of ties of one sample.
BootstrapMemoryNeed bootstrapMemoryNeed(uint32_t N, uint32_t K, double expectedTies,
                                        const BootstrapPlan& plan = BootstrapPlan());

}  // namespace korvane

#endif
