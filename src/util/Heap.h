#ifndef KORVANE_UTIL_HEAP_H
#define KORVANE_UTIL_HEAP_H

#include <cstddef>

// Every setting of the C library's allocator that the program makes. Only the
// C library of GNU systems has these knobs; elsewhere the calls do nothing
// (or, for reserveThreadHeap, only cost the allocations).
namespace korvane {

// Called once at the start of the process: blocks of a megabyte or more
// (working storage of fits and of the threads that help them) go back to the
// system when freed, instead of staying in the freeing thread's heap, so that
// fits side by side hold only what they use.
void tuneAllocator();

// Merges the blocks freed so far back into whole regions of free memory, so
// that the many small blocks allocated next (the rows of tau, say) lie one
// after the other instead of in the scattered holes that millions of freed
// small blocks leave; the passes over such rows then read memory in order.
void mergeFreedMemory();

// Readies the calling thread's heap for many small allocations of about
// bytes in all (the rows of tau of a large network). The heap of a thread
// other than the first grows one page at a time, a system call per page that
// the kernel serializes across threads, so threads that set up their models
// at once wait for each other. Allocating and freeing blocks of some 100 KB
// first grows the heap in large steps, and later allocations use that space.
void reserveThreadHeap(size_t bytes);

}  // namespace korvane

#endif
