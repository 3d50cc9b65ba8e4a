#ifndef KORVANE_UTIL_THREADS_H
#define KORVANE_UTIL_THREADS_H

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace korvane {

// Number of threads for a batch of independent tasks (EM starts, bootstrap
// refits): all cores by default, at most one per task, capped so that the
// tasks' working sets take no more than half of the physical memory, and
// capped by the environment variable KORVANE_THREADS when it holds a
// positive number (1 gives the single-threaded program).
int chooseThreadCount(long tasks, size_t bytesPerTask);

// The threads of a batch shared out among the fits that run at the same
// time: each running fit may use an equal part of them for its own inner
// work, so that the fits still running when others have ended use the cores
// those left.
class ThreadShare {
public:
    explicit ThreadShare(int threads) : total(threads < 1 ? 1 : threads), running(0) {}
    ThreadShare(const ThreadShare&) = delete;
    ThreadShare& operator=(const ThreadShare&) = delete;

    // The threads one running fit may use now: at least 1.
    int perFit() const {
        const int fits = running.load();
        return fits > 1 ? std::max(1, total / fits) : total;
    }

    // Counts a fit as running while it lives.
    class Running {
    public:
        explicit Running(ThreadShare& s) : share(s) { ++share.running; }
        ~Running() { --share.running; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        ThreadShare& share;
    };

private:
    const int total;
    std::atomic<int> running;
};

}  // namespace korvane

#endif
