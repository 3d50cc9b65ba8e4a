#include "var/BootstrapMemory.h"

namespace korvane {

namespace {

// Heap blocks as the allocator hands them out: 16 bytes of header and
// alignment on top of a node's own bytes.
const double kListNodeBytes = 48;      // a sample tie: two links and the tie
const double kDrawnDyadBytes = 8;      // a dyad in the table of the block's drawn dyads
const double kMembershipBytes = 4;     // a vertex's class
const double kDegreeBytes = 8;         // a vertex's received-sign sum
const double kReceivedSignsBytes = 1;  // the signs a vertex has received
const double kGroupBytes = 4;          // the group of a vertex's received-sign sum

// Per class pair: the sampler's six weight tables and its nine state
// probabilities (a block of their own); the refit model's seven tables and
// its own nine probabilities.
const double kSamplerPairBytes = 6 * 8 + (80 + 8);
const double kRefitPairBytes = 7 * 8 + (80 + 8);

}  // namespace

BootstrapMemoryNeed bootstrapMemoryNeed(uint32_t N, uint32_t K, double expectedTies,
                                        const BootstrapPlan& plan) {
    BootstrapMemoryNeed need;
    const double pairs = static_cast<double>(K) * K;
    const double n = static_cast<double>(N);
    need.tableBytes = pairs * (kSamplerPairBytes + kRefitPairBytes);
    // Drawn from its own stream: the classes, the received-sign sums and the
    // signs received of every vertex, and no tie. From the process's
    // generator: the ties in the sample list and in the table of the
    // block's drawn dyads.
    need.drawingBytes =
        plan.perSampleStreams
            ? n * (kMembershipBytes + kDegreeBytes + kReceivedSignsBytes)
            : n * kMembershipBytes + expectedTies * (kListNodeBytes + kDrawnDyadBytes);
    // Over the groups without rows of tau: the sums, the memberships and the
    // vertices' groups. Otherwise the working set of an estimation run (tau,
    // the previous tau and the contiguous copy: three doubles per vertex and
    // class, and the rows' bookkeeping) and the sample's loaded memberships;
    // formed in floating point, where N times K cannot wrap.
    need.refitBytes = plan.compactRefits ? n * (kDegreeBytes + kMembershipBytes + kGroupBytes)
                                         : n * (2 * 48 + 56 + kMembershipBytes) + n * K * (3 * 8);
    return need;
}

}  // namespace korvane
