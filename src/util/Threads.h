#ifndef KORVANE_UTIL_THREADS_H
#define KORVANE_UTIL_THREADS_H

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <thread>

namespace korvane {

// The cores this process may run on: those of its affinity mask (what a
// batch scheduler or taskset allows it), else all of the machine's.
int usableCores();

// Number of threads for a batch of independent tasks (EM starts, bootstrap
// refits): all usable cores by default, at most one per task, capped so
// that the tasks' working sets take no more than half of the physical
// memory, and capped by the environment variable KORVANE_THREADS when it
// holds a positive number (1 gives the single-threaded program).
int chooseThreadCount(long tasks, size_t bytesPerTask);

// The threads of a batch shared out among the fits that run at the same
// time. Every running fit has its own thread; for a piece of inner work that
// can use more (the rows of an E-step, the trial steps of an M-step) it is
// granted some of the threads that no fit is using at that moment, at most
// its equal part of the batch. So the fits still running when others have
// ended, or those in such a piece of work while others are not, use the
// cores left idle, and all fits together never use more than the batch has.
class ThreadShare {
public:
    explicit ThreadShare(int threads) : total(threads < 1 ? 1 : threads), running(0), lent(0) {}
    ThreadShare(const ThreadShare&) = delete;
    ThreadShare& operator=(const ThreadShare&) = delete;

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

    // The threads for one piece of inner work of a running fit, held while
    // it lives: the fit's own and up to wanted - 1 more from the share, or,
    // without a share, the fixed number given.
    class Grant {
    public:
        Grant(ThreadShare* share, int wanted, int withoutShare);
        ~Grant();
        Grant(const Grant&) = delete;
        Grant& operator=(const Grant&) = delete;
        int threads() const { return granted; }

    private:
        ThreadShare* share;
        int granted;
    };

private:
    // Threads beyond its own that a fit may take now; lent by the caller.
    int borrow(int wanted);
    void giveBack(int threads) { lent -= threads; }

    const int total;
    std::atomic<int> running;
    std::atomic<int> lent;  // threads granted beyond the fits' own
};

// One piece of work at a time beside the caller: start runs it on a thread of
// its own (or at once, when asked to or when no thread is to be had) after
// the work started before; finish waits for it and rethrows what it threw.
class BackgroundWork {
public:
    BackgroundWork() = default;
    // Waits for the work; what it threw is dropped.
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    void start(const std::function<void()>& work, bool onThread);
    void finish();

private:
    std::thread thread;
    std::exception_ptr failure;
};

}  // namespace korvane

#endif
