#ifndef KORVANE_UTIL_THREADHEAP_H
#define KORVANE_UTIL_THREADHEAP_H

#include <cstddef>

namespace korvane {

// Readies the calling thread's heap for many small allocations of about
// bytes in all (the rows of tau of a large network). With the C library of
// Linux, the heap of a thread other than the first grows one page at a time,
// a system call per page that the kernel serializes across threads, so
// threads that set up their models at once wait for each other. Allocating
// and freeing blocks of some 100 KB first grows the heap in large steps,
// and later allocations use that space. Elsewhere it only costs the
// allocations.
void reserveThreadHeap(size_t bytes);

}  // namespace korvane

#endif
