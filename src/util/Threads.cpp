/*
 * Takes the hardware's thread count and lowers it by the environment, memory and task limits in
 * turn, none of which can push it below one.
 */
#include "util/Threads.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace korvane {

int chooseThreadCount(long tasks, size_t bytesPerTask) {
    long threads = static_cast<long>(std::thread::hardware_concurrency());
    if (threads < 1) threads = 1;
    if (const char* setting = std::getenv("KORVANE_THREADS")) {
        const long cap = std::atol(setting);
        if (cap > 0) threads = std::min(threads, cap);
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0 && bytesPerTask > 0) {
        const double budget = 0.5 * static_cast<double>(pages) * static_cast<double>(pageSize);
        // With 8 GiB of memory the budget is 4 GiB, so 1 GiB tasks allow 4 threads.
        const long fitting = static_cast<long>(budget / static_cast<double>(bytesPerTask));
        threads = std::min(threads, std::max(1L, fitting));
    }
    threads = std::min(threads, std::max(1L, tasks));
    return static_cast<int>(threads);
}

}  // namespace korvane
