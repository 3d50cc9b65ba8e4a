#ifndef KORVANE_UTIL_ORDEREDPARALLEL_H
#define KORVANE_UTIL_ORDEREDPARALLEL_H

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "util/Console.h"
#include "util/DrawOrder.h"
#include "util/Tuning.h"

namespace korvane {

// Runs the tasks 0 .. count-1 on the given number of threads and hands each
// task's result, with everything it wrote to the console, to deliver on the
// calling thread in task order. Tasks are taken in increasing order; each runs
// with its console captured (in standard output's current number format) and
// with a draw ticket, so that the random draws of the tasks happen in task
// order. The outcome is therefore the one of running the tasks one after the
// other, whatever the number of threads. A task starts only when fewer than
// `window` tasks (by default two per thread) wait for delivery, which bounds
// the results held. A task (or delivery) that throws ends the batch as if the
// tasks ran one after the other: the tasks before it run and are delivered,
// none after it starts (running ones finish, unused), and the failure is
// rethrown here once every thread has ended.
template <class Result>
void runInTaskOrder(int threads, long count, const std::function<Result(int, long)>& task,
                    const std::function<void(long, Result&, const std::string&)>& deliver,
                    long window = 0) {
    struct Slot {
        bool ready = false;
        Result result{};
        std::string output;
    };
    std::vector<Slot> slots(static_cast<size_t>(count));
    std::mutex slotMutex;
    std::condition_variable slotReady;
    std::atomic<long> nextTask(0);
    long delivered = 0;  // guarded by slotMutex
    // The earliest task (or delivery) that failed, count while none has; no
    // task after it runs. Written under slotMutex.
    std::atomic<long> failedAt(count);
    std::exception_ptr failure;  // of failedAt, guarded by slotMutex
    auto fail = [&](long index) {
        {
            std::lock_guard<std::mutex> lock(slotMutex);
            if (index < failedAt) {
                failedAt = index;
                failure = std::current_exception();
            }
        }
        slotReady.notify_all();
    };
    if (window <= 0) window = tuning::kBatchWindowPerThread * threads;
    const std::ios_base::fmtflags flags = std::cout.flags();
    const std::streamsize precision = std::cout.precision();

    resetDrawOrder();
    auto work = [&](int thread) {
        for (;;) {
            const long index = nextTask++;
            if (index >= count) return;
            {
                std::unique_lock<std::mutex> lock(slotMutex);
                slotReady.wait(lock,
                               [&] { return index < delivered + window || index > failedAt; });
            }
            if (index > failedAt) {
                // A task after a failed one is not run; it passes its turn to
                // draw on, so that no running task waits for it.
                DrawTicket skipped(index);
                return;
            }
            std::ostringstream buffer;
            buffer.flags(flags);
            buffer.precision(precision);
            Slot slot;
            try {
                ConsoleCapture capture(buffer);
                DrawTicket ticket(index);
                slot.result = task(thread, index);
            } catch (...) {
                fail(index);
                return;
            }
            slot.output = buffer.str();
            slot.ready = true;
            {
                std::lock_guard<std::mutex> lock(slotMutex);
                slots[static_cast<size_t>(index)] = std::move(slot);
            }
            slotReady.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (int thread = 0; thread < threads; ++thread) {
        // Threads the system refuses past the first only cost time: the
        // started ones take all the tasks.
        try {
            pool.emplace_back(work, thread);
        } catch (const std::system_error&) {
            if (thread == 0) throw;
            break;
        }
    }
    for (long index = 0; index < count; ++index) {
        Slot slot;
        {
            std::unique_lock<std::mutex> lock(slotMutex);
            slotReady.wait(lock, [&] {
                return slots[static_cast<size_t>(index)].ready || index >= failedAt;
            });
            if (index >= failedAt) break;
            slot = std::move(slots[static_cast<size_t>(index)]);
        }
        try {
            deliver(index, slot.result, slot.output);
        } catch (...) {
            fail(index);
            break;
        }
        {
            std::lock_guard<std::mutex> lock(slotMutex);
            delivered = index + 1;
        }
        slotReady.notify_all();
    }
    for (std::thread& thread : pool) thread.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace korvane

#endif
