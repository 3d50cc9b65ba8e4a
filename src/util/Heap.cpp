#include "util/Heap.h"

#include <cstdlib>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace korvane {

namespace {

// Blocks from this size on are mapped on their own and unmapped when freed.
constexpr int kOwnMappingBytes = 1 << 20;
// The blocks that grow a thread's heap: below the size that the C library
// serves from its own mapping.
constexpr size_t kReserveBlock = 96 << 10;

}  // namespace

void tuneAllocator() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
#endif
}

void mergeFreedMemory() {
#if defined(__GLIBC__)
    // Consolidates the freed small blocks of every arena (and hands free
    // pages back to the system).
    malloc_trim(0);
#endif
}

void reserveThreadHeap(size_t bytes) {
    std::vector<void*> blocks;
    blocks.reserve(bytes / kReserveBlock + 1);
    for (size_t reserved = 0; reserved < bytes; reserved += kReserveBlock) {
        void* block = std::malloc(kReserveBlock);
        if (block == nullptr) break;
        blocks.push_back(block);
    }
    for (void* block : blocks) std::free(block);
}

}  // namespace korvane
