#include "var/BootstrapMemory.h"

namespace korvane {

namespace {

// Heap blocks as the allocator hands them out: 16 bytes of header and
// alignment on top of a node's own bytes.
const double kListNodeBytes = 48;  // a sample tie: two links and the tie
const double kSetNodeBytes = 48;   // a receiver in a vertex's tie set
const double kBlockTieBytes = 8;   // sender and receiver in the block's buffer
const double kSetHeaderBytes = 48;  // a vertex's (empty) tie set
const double kMembershipBytes = 4;  // a vertex's class

// Per class pair: the sampler's six weight tables and its nine state
// probabilities (a block of their own); the refit model's seven tables and
// its own nine probabilities.
const double kSamplerPairBytes = 6 * 8 + (80 + 8);
const double kRefitPairBytes = 7 * 8 + (80 + 8);

}  // namespace

BootstrapMemoryNeed bootstrapMemoryNeed(uint32_t N, uint32_t K, double expectedTies) {
    BootstrapMemoryNeed need;
    const double pairs = static_cast<double>(K) * K;
    need.tableBytes = pairs * (kSamplerPairBytes + kRefitPairBytes);
    need.drawingBytes = static_cast<double>(N) * (kSetHeaderBytes + kMembershipBytes) +
                        expectedTies * (kListNodeBytes + kSetNodeBytes + kBlockTieBytes);
    // The working set of an estimation run (tau, the previous tau and the
    // contiguous copy: three doubles per vertex and class, and the rows'
    // bookkeeping) and the sample's loaded memberships; formed in floating
    // point, where N times K cannot wrap.
    need.refitBytes = static_cast<double>(N) * (2 * 48 + 56 + kMembershipBytes) +
                      static_cast<double>(N) * K * (3 * 8);
    return need;
}

}  // namespace korvane
