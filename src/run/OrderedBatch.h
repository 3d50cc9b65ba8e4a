#ifndef KORVANE_RUN_ORDEREDBATCH_H
#define KORVANE_RUN_ORDEREDBATCH_H

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "run/DrawOrder.h"
#include "run/TaskContext.h"
#include "run/Tuning.h"
#include "run/WorkerPool.h"

namespace korvane {

// Runs the tasks 0 .. count-1 on the given number of workers and hands each
// task's result, with everything it wrote to the console, to deliver on the
// calling thread in task order. Tasks are taken in increasing order; each runs
// in its TaskContext (its console captured in standard output's current
// number format, a draw ticket), so that the random draws of the tasks happen
// in task order. The outcome is therefore the one of running the tasks one
// after the other, whatever the number of threads. task(seat, index) gets the
// seat (0 .. threads-1) of the worker it runs on, which no other worker of
// the batch has at that time. A task starts only when fewer than `window`
// tasks (by default two per thread) wait for delivery, which bounds the
// results held. A task (or delivery) that throws ends the batch as if the
// tasks ran one after the other: the tasks before it run and are delivered,
// none after it starts (running ones finish, unused), and the failure is
// rethrown here once every worker has left the batch.
template <class Result>
class OrderedBatch {
public:
    using Task = std::function<Result(int, long)>;
    using Delivery = std::function<void(long, Result&, const std::string&)>;

    OrderedBatch(long tasks, const Task& run, const Delivery& delivery, long held)
        : count(tasks),
          task(run),
          deliver(delivery),
          window(held),
          slots(static_cast<size_t>(tasks)),
          failedAt(tasks),
          format(NumberFormat::of(std::cout)) {}

    void run(int threads) {
        resetDrawOrder();
        const std::function<void(int)> work = [this](int seat) { takeTasks(seat); };
        WorkerOffer offer(work);
        // Workers the system refuses past the first only cost time: the
        // others take all the tasks.
        if (offer.post(threads) == 0)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "no thread for an ordered batch");
        deliverInOrder();
        offer.withdraw();
        if (failure) std::rethrow_exception(failure);
    }

private:
    struct Slot {
        bool ready = false;
        Result result{};
        std::string output;
    };

    // A worker's share: take the next task, wait for room in the window, run
    // it, store its result; until no task is left or one has failed.
    void takeTasks(int seat) {
        for (;;) {
            const long index = nextTask++;
            if (index >= count) return;
            if (!waitForRoom(index)) {
                // A task after a failed one is not run; it passes its turn to
                // draw on, so that no running task waits for it.
                DrawTicket skipped(index);
                return;
            }
            Slot slot;
            try {
                TaskContext context(index, format);
                slot.result = task(seat, index);
                slot.output = context.output();
            } catch (...) {
                fail(index);
                return;
            }
            slot.ready = true;
            {
                std::lock_guard<std::mutex> lock(mutex);
                slots[static_cast<size_t>(index)] = std::move(slot);
            }
            changed.notify_all();
        }
    }

    // Waits until the task may start; false when a task before it failed.
    bool waitForRoom(long index) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return index < delivered + window || index > failedAt; });
        return index <= failedAt;
    }

    void deliverInOrder() {
        for (long index = 0; index < count; ++index) {
            Slot slot;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] {
                    return slots[static_cast<size_t>(index)].ready || index >= failedAt;
                });
                if (index >= failedAt) return;
                slot = std::move(slots[static_cast<size_t>(index)]);
            }
            try {
                deliver(index, slot.result, slot.output);
            } catch (...) {
                fail(index);
                return;
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                delivered = index + 1;
            }
            changed.notify_all();
        }
    }

    // Records the failure of a task (or delivery) when it is the earliest.
    void fail(long index) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (index < failedAt) {
                failedAt = index;
                failure = std::current_exception();
            }
        }
        changed.notify_all();
    }

    const long count;
    const Task& task;
    const Delivery& deliver;
    const long window;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Slot> slots;  // guarded by mutex
    std::atomic<long> nextTask{0};
    long delivered = 0;  // guarded by mutex
    // The earliest task (or delivery) that failed, count while none has; no
    // task after it runs. Written under mutex.
    std::atomic<long> failedAt;
    std::exception_ptr failure;  // of failedAt, guarded by mutex
    const NumberFormat format;
};

template <class Result>
void runInTaskOrder(int threads, long count, const std::function<Result(int, long)>& task,
                    const std::function<void(long, Result&, const std::string&)>& deliver,
                    long window = 0) {
    if (window <= 0) window = tuning::kBatchWindowPerThread * threads;
    OrderedBatch<Result>(count, task, deliver, window).run(threads);
}

}  // namespace korvane

#endif
