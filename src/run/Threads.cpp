#include "run/Threads.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>
#include <sched.h>
#include <unistd.h>

namespace korvane {

int usableCores() {
    // A batch scheduler (or taskset) gives a job some of the machine's cores
    // through its affinity mask; threads beyond them would only take turns
    // on those cores, each with a working set of its own.
    for (int size = 1024; size <= (1 << 20); size *= 2) {
        cpu_set_t* mask = CPU_ALLOC(size);
        if (mask == nullptr) break;
        const size_t bytes = CPU_ALLOC_SIZE(size);
        const bool known = ::sched_getaffinity(0, bytes, mask) == 0;
        const int count = known ? CPU_COUNT_S(bytes, mask) : 0;
        CPU_FREE(mask);
        if (known) {
            if (count > 0) return count;
            break;
        }
        if (errno != EINVAL) break;  // EINVAL: the mask is larger than size
    }
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return cores > 0 ? cores : 1;
}

namespace {
std::atomic<int> threadCap{0};
}  // namespace

ThreadCapScope::ThreadCapScope(int cap) : previous(threadCap.exchange(cap)) {}

ThreadCapScope::~ThreadCapScope() {
    threadCap.store(previous);
}

int chooseThreadCount(long tasks, size_t bytesPerTask) {
    long threads = usableCores();
    if (const int cap = threadCap.load(); cap > 0) threads = std::min<long>(threads, cap);
    if (const char* setting = std::getenv("KORVANE_THREADS")) {
        const long cap = std::atol(setting);
        if (cap > 0) threads = std::min(threads, cap);
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0 && bytesPerTask > 0) {
        const double budget = 0.5 * static_cast<double>(pages) * static_cast<double>(pageSize);
        const long fitting = static_cast<long>(budget / static_cast<double>(bytesPerTask));
        threads = std::min(threads, std::max(1L, fitting));
    }
    threads = std::min(threads, std::max(1L, tasks));
    return static_cast<int>(threads);
}

int ThreadShare::borrow(int wanted, Use& decision) {
    uint64_t seen = state.load();
    for (;;) {
        const Use now = unpack(seen);
        const int fits = std::max(1, now.fits);
        // An equal part of the batch, rounded up: with 15 threads and 8 fits,
        // any 7 of them may have a second thread at one time.
        const int part = (total + fits - 1) / fits - 1;
        const int take = std::min({wanted, part, total - fits - now.lent});
        if (take <= 0) return 0;
        if (state.compare_exchange_weak(seen, seen + static_cast<uint64_t>(take))) {
            decision = Use{now.fits, now.lent + take};
            return take;
        }
    }
}

ThreadShare::Grant::Grant(ThreadShare* s, int wanted, int withoutShare) : share(s), granted(1) {
    if (share == nullptr)
        granted = std::max(1, std::min(wanted, withoutShare));
    else if (wanted > 1)
        granted = 1 + share->borrow(wanted - 1, decision);
}

ThreadShare::Grant::~Grant() {
    if (share != nullptr && granted > 1) share->giveBack(granted - 1);
}

}  // namespace korvane
