#ifndef KORVANE_UTIL_HEAP_H
#define KORVANE_UTIL_HEAP_H

namespace korvane {

// Merges the blocks freed so far back into whole regions of free memory, so
// that the many small blocks allocated next (the rows of tau, say) lie one
// after the other instead of in the scattered holes that millions of freed
// small blocks leave; the passes over such rows then read memory in order.
// Only the C library of GNU systems does this; elsewhere it does nothing.
void mergeFreedMemory();

}  // namespace korvane

#endif
