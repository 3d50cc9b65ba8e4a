#include "run/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "run/CpuClock.h"
#include "run/ThreadRules.h"

namespace korvane {

// The workers and the offers waiting for them.
class WorkerPoolCore {
public:
    int post(WorkerOffer& offer, int seats) {
        int reserved = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            const int fromParked = std::min(seats, unreserved);
            unreserved -= fromParked;
            reserved = fromParked;
            for (; reserved < seats; ++reserved) {
                try {
                    std::thread(&WorkerPoolCore::serve, this).detach();
                } catch (...) {
                    break;  // no thread to be had: the offer makes do with fewer
                }
            }
            if (reserved == 0) return 0;
            if (offer.reserved == 0) waiting.push_back(&offer);
            offer.reserved += reserved;
        }
        for (int worker = 0; worker < reserved; ++worker) workToTake.notify_one();
        return reserved;
    }

    int withdraw(WorkerOffer& offer) {
        std::unique_lock<std::mutex> lock(mutex);
        const int cancelled = offer.reserved;
        if (cancelled > 0) {
            waiting.erase(std::find(waiting.begin(), waiting.end(), &offer));
            unreserved += cancelled;
            offer.reserved = 0;
        }
        workEnded.wait(lock, [&] { return offer.active == 0; });
        return cancelled;
    }

private:
    // A worker's life: wait for a reserved seat, do the offer's work, park.
    void serve() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            workToTake.wait(lock, [&] { return !waiting.empty(); });
            WorkerOffer& offer = *waiting.front();
            const int seat = offer.nextSeat++;
            ++offer.active;
            if (--offer.reserved == 0) waiting.pop_front();
            lock.unlock();
            (*offer.work)(seat);
            lock.lock();
            ++unreserved;
            if (--offer.active == 0) workEnded.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable workToTake;
    std::condition_variable workEnded;
    std::deque<WorkerOffer*> waiting;  // offers with reserved workers to come
    int unreserved = 0;                // parked workers no offer has reserved
};

namespace {

// Never destroyed: parked workers wait on it until the process ends.
WorkerPoolCore& pool() {
    static WorkerPoolCore* core = new WorkerPoolCore();
    return *core;
}

// The pieces of one call of runPieces.
class Pieces {
public:
    Pieces(const std::function<void(int)>& p, int n) : piece(p), count(n) {}

    // Runs one piece, keeping the first failure; a helper runs it under the
    // mark that forbids printing and drawing.
    void runOne(int index, bool helper) {
        try {
            if (helper) {
                HelperPieceMark mark;
                piece(index);
            } else {
                piece(index);
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
    }
    // Runs the pieces from 1 on that nobody has taken yet.
    void runSome(bool helper) {
        for (int index = next++; index < count; index = next++) runOne(index, helper);
    }
    void rethrow() {
        if (failure) std::rethrow_exception(failure);
    }

private:
    const std::function<void(int)>& piece;
    const int count;
    std::atomic<int> next{1};
    std::mutex failureMutex;
    std::exception_ptr failure;
};

}  // namespace

int WorkerOffer::post(int seats) {
    return seats > 0 ? pool().post(*this, seats) : 0;
}

int WorkerOffer::withdraw() {
    return pool().withdraw(*this);
}

void runPieces(int count, const std::function<void(int)>& piece) {
    if (count <= 0) return;
    if (count == 1) {
        piece(0);
        return;
    }
    Pieces pieces(piece, count);
    // What the workers spend on these pieces counts for the fit of the caller.
    FitCpuClock* const clock = FitCpuClock::current();
    const std::function<void(int)> help = [&](int) {
        const double before = clock != nullptr ? threadCpuSeconds() : 0;
        pieces.runSome(true);
        if (clock != nullptr) clock->addWorkerSeconds(threadCpuSeconds() - before);
    };
    {
        WorkerOffer offer(help);
        offer.post(count - 1);
        pieces.runOne(0, false);
        pieces.runSome(false);
    }  // the offer is withdrawn: every piece has ended
    pieces.rethrow();
}

BackgroundWork::BackgroundWork() : runOnWorker([this](int) { runJob(); }), offer(runOnWorker) {}

BackgroundWork::~BackgroundWork() {
    try {
        finish();
    } catch (...) {
        // What the work threw is dropped: there is no one left to tell.
    }
}

void BackgroundWork::runJob() {
    try {
        job();
    } catch (...) {
        failure = std::current_exception();
    }
}

void BackgroundWork::finish() {
    if (offer.withdraw() > 0) runJob();  // no worker had begun it
    job = nullptr;
    if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
}

void BackgroundWork::start(const std::function<void()>& work, bool onThread) {
    if (onThread && startBeside(work)) return;
    finish();
    work();
}

bool BackgroundWork::startBeside(const std::function<void()>& work) {
    finish();
    job = work;
    if (offer.post(1) == 1) return true;
    job = nullptr;
    return false;
}

}  // namespace korvane
