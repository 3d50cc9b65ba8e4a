#ifndef KORVANE_RUN_THREADS_H
#define KORVANE_RUN_THREADS_H

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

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

// While it lives, a cap on the threads of every batch (as KORVANE_THREADS,
// for a caller of the library that asks for a number of threads; 0: none).
// Results do not depend on the number of threads.
class ThreadCapScope {
public:
    explicit ThreadCapScope(int cap);
    ~ThreadCapScope();
    ThreadCapScope(const ThreadCapScope&) = delete;
    ThreadCapScope& operator=(const ThreadCapScope&) = delete;

private:
    int previous;
};

// The threads of a batch shared out among the fits that run at the same
// time. Every running fit has its own thread; for a piece of inner work that
// can use more (the rows of an E-step, the trial steps of an M-step) it is
// granted some of the threads that no fit is using at that moment, at most
// its equal part of the batch. So the fits still running when others have
// ended, or those in such a piece of work while others are not, use the
// cores left idle, and all fits together never use more than the batch has.
// Every lending decision is made on the running fits and the lent threads of
// one instant (one word, changed by one compare-and-swap), so concurrent
// grants and fits that start or end meanwhile cannot push the lent threads
// past what the batch had idle at the decision.
class ThreadShare {
public:
    explicit ThreadShare(int threads) : total(threads < 1 ? 1 : threads), state(0) {}
    ThreadShare(const ThreadShare&) = delete;
    ThreadShare& operator=(const ThreadShare&) = delete;

    // The running fits and the threads lent beyond their own, at one instant.
    struct Use {
        int fits = 0;
        int lent = 0;
    };
    Use use() const { return unpack(state.load()); }

    // Counts a fit as running while it lives.
    class Running {
    public:
        explicit Running(ThreadShare& s) : share(s) { share.state += kOneFit; }
        ~Running() { share.state -= kOneFit; }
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
        // The use of the share that the grant was decided on, the grant
        // included (zero when nothing was borrowed).
        Use decidedOn() const { return decision; }

    private:
        ThreadShare* share;
        int granted;
        Use decision;
    };

private:
    // The running fits in the high half of the word, the lent threads in the
    // low half.
    static constexpr uint64_t kOneFit = uint64_t(1) << 32;
    static Use unpack(uint64_t word) {
        return Use{static_cast<int>(word >> 32), static_cast<int>(word & (kOneFit - 1))};
    }
    // Threads beyond its own that a fit may take now, lent by the caller; the
    // use it was decided on goes to decision.
    int borrow(int wanted, Use& decision);
    void giveBack(int threads) { state -= static_cast<uint64_t>(threads); }

    const int total;
    std::atomic<uint64_t> state;
};

}  // namespace korvane

#endif
