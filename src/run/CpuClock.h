#ifndef KORVANE_RUN_CPUCLOCK_H
#define KORVANE_RUN_CPUCLOCK_H

#include <atomic>

namespace korvane {

// Processor time of the calling thread, in seconds: the cost of one piece of
// work even while others run on other threads.
double threadCpuSeconds();

// The processor time of one fit: what its own thread spends while the clock
// lives there, and what workers spend on the pieces of its inner work
// (runPieces adds theirs). Clocks nest on a thread: an inner one counts for
// itself until it ends.
class FitCpuClock {
public:
    FitCpuClock();
    ~FitCpuClock();
    FitCpuClock(const FitCpuClock&) = delete;
    FitCpuClock& operator=(const FitCpuClock&) = delete;

    double seconds() const;

    // The clock of the fit that the calling thread works on, or null.
    static FitCpuClock* current();
    // Adds what a worker spent on a piece of this fit's work.
    void addWorkerSeconds(double seconds);

private:
    double startSeconds;
    std::atomic<long long> workerNanoseconds{0};
    FitCpuClock* previous;
};

}  // namespace korvane

#endif
