#include "util/Heap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace korvane {

void mergeFreedMemory() {
#if defined(__GLIBC__)
    // Consolidates the freed small blocks of every arena (and hands free
    // pages back to the system).
    malloc_trim(0);
#endif
}

}  // namespace korvane
