#include "util/ThreadHeap.h"

#include <cstdlib>
#include <vector>

namespace korvane {

void reserveThreadHeap(size_t bytes) {
    // Below the size that the C library serves from its own mapping.
    constexpr size_t kBlock = 96 << 10;
    std::vector<void*> blocks;
    blocks.reserve(bytes / kBlock + 1);
    for (size_t reserved = 0; reserved < bytes; reserved += kBlock) {
        void* block = std::malloc(kBlock);
        if (block == nullptr) break;
        blocks.push_back(block);
    }
    for (void* block : blocks) std::free(block);
}

}  // namespace korvane
