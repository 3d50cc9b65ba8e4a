/*
 * Measures a fit's processor time as the growth of its own thread's clock plus an atomic total
 * that workers add to.
 */
#include "run/CpuClock.h"

#include <ctime>

namespace korvane {

namespace {

thread_local FitCpuClock* currentClock = nullptr;

}  // namespace

double threadCpuSeconds() {
    timespec now;
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0;
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

FitCpuClock::FitCpuClock() : startSeconds(threadCpuSeconds()), previous(currentClock) {
    currentClock = this;
}

FitCpuClock::~FitCpuClock() {
    currentClock = previous;
}

// Call it on the thread that made the clock, since startSeconds was read from that thread's time.
double FitCpuClock::seconds() const {
    return threadCpuSeconds() - startSeconds +
           1e-9 * static_cast<double>(workerNanoseconds.load(std::memory_order_relaxed));
}

FitCpuClock* FitCpuClock::current() {
    return currentClock;
}

void FitCpuClock::addWorkerSeconds(double seconds) {
    if (seconds <= 0) return;
    // Kept in whole nanoseconds: 0.25 seconds adds 250000000.
    workerNanoseconds.fetch_add(static_cast<long long>(seconds * 1e9), std::memory_order_relaxed);
}

}  // namespace korvane
