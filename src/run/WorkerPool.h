#ifndef KORVANE_RUN_WORKERPOOL_H
#define KORVANE_RUN_WORKERPOOL_H

#include <exception>
#include <functional>

namespace korvane {

// The process's one pool of worker threads, behind three ways of handing out
// work: the pieces of one task (runPieces), an ordered batch of tasks
// (runInTaskOrder in run/OrderedBatch.h) and a job beside the caller
// (BackgroundWork). Starting a thread costs tens of microseconds and a fit
// hands out work hundreds of times, so workers stay parked between uses; a
// thread is started only when no parked one is free. How many work at once
// is decided by the budgets of the callers (chooseThreadCount, ThreadShare),
// so the pool grows to the most they allow at one time and keeps those
// threads until the process ends. Every offer of work reserves its workers
// when it is made: no offer waits for a worker that another one holds, which
// keeps a job beside the caller from waiting behind a batch whose tasks wait
// for the caller.

// The work that up to `seats` workers do for one offer: run(seat) on each,
// with the seats 0, 1, ... in the order the workers arrive.
class WorkerOffer {
public:
    explicit WorkerOffer(const std::function<void(int)>& run) : work(&run) {}
    ~WorkerOffer() { withdraw(); }
    WorkerOffer(const WorkerOffer&) = delete;
    WorkerOffer& operator=(const WorkerOffer&) = delete;

    // Reserves up to `seats` workers, starting threads for those not parked;
    // returns how many were reserved (fewer when the system refuses threads).
    int post(int seats);
    // Cancels the reserved workers that have not arrived and waits until the
    // arrived ones are done; returns how many were cancelled.
    int withdraw();

private:
    friend class WorkerPoolCore;
    const std::function<void(int)>* work;
    int reserved = 0;  // workers reserved that have not arrived
    int nextSeat = 0;
    int active = 0;  // arrived workers still running work
};

// Runs the pieces of one piece of inner work of a fit (the rows of an
// E-step, the trial steps of a step search): piece(0) on the caller and the
// others on workers. A piece no worker has taken by the time the caller is
// done with its own is run by the caller, so the work ends even when no
// thread is to be had. Returns when every piece has run, and rethrows the
// first failure.
// Pieces neither print nor draw random numbers: they may run on any thread,
// in any order, beside the caller, which alone owns the console and the
// draws of its task. Debug builds check both (see run/ThreadRules.h).
void runPieces(int count, const std::function<void(int)>& piece);

// One piece of work at a time beside the caller: start runs it on a worker
// (or at once, when asked to or when no thread is to be had) after the work
// started before; finish waits for it and rethrows what it threw. Work that no
// worker has begun by then is done by finish itself, on the caller.
class BackgroundWork {
public:
    BackgroundWork();
    // Waits for the work; what it threw is dropped.
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    void start(const std::function<void()>& work, bool onThread);
    // Starts the work on a worker, or returns false without running it when
    // no thread is to be had: for work that must not run on the caller now,
    // because it waits for what the caller does next.
    bool startBeside(const std::function<void()>& work);
    void finish();

private:
    void runJob();
    std::function<void()> job;
    std::function<void(int)> runOnWorker;
    WorkerOffer offer;
    std::exception_ptr failure;
};

}  // namespace korvane

#endif
