#ifndef KORVANE_UTIL_THREADS_H
#define KORVANE_UTIL_THREADS_H

#include <cstddef>

namespace korvane {

// Number of threads for a batch of independent tasks (EM starts, bootstrap
// refits): all cores by default, at most one per task, capped so that the
// tasks' working sets take no more than half of the physical memory, and
// capped by the environment variable KORVANE_THREADS when it holds a
// positive number (1 gives the single-threaded program).
int chooseThreadCount(long tasks, size_t bytesPerTask);

}  // namespace korvane

#endif
