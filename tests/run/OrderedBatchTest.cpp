// Tasks run on several threads and handed over in task order: results,
// console output and random draws as if the tasks ran one after the other,
// and a failing task that ends the batch without a hang.

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "run/Console.h"
#include "run/DrawOrder.h"
#include "run/OrderedBatch.h"

namespace {

using korvane::console;
using korvane::runInTaskOrder;

// A draw from a shared sequence, the stand-in for the random generator.
long drawNext(long& sequence) {
    korvane::RandomDrawSection draws;
    return sequence++;
}

TEST(OrderedBatchTest, TasksAreDeliveredInOrderWithTheirOutputAndDraws) {
    for (int threads : {1, 2, 5}) {
        for (long window : {0L, 1L, 64L}) {
            SCOPED_TRACE("threads " + std::to_string(threads) + " window " +
                         std::to_string(window));
            long sequence = 0;
            std::vector<long> delivered;
            std::string outputs;
            runInTaskOrder<long>(
                threads, 40,
                [&](int, long task) {
                    // Later tasks are quicker, so they finish out of order.
                    std::this_thread::sleep_for(std::chrono::microseconds(40 - task));
                    console() << "task " << task << "\n";
                    return drawNext(sequence);
                },
                [&](long task, long& draw, const std::string& output) {
                    EXPECT_EQ(task, draw) << "the draw of task " << task;
                    delivered.push_back(task);
                    outputs += output;
                },
                window);
            std::string expected;
            for (long task = 0; task < 40; ++task)
                expected += "task " + std::to_string(task) + "\n";
            EXPECT_EQ(40u, delivered.size());
            EXPECT_EQ(expected, outputs);
        }
    }
}

// A task's seat (the index of its per-seat model in a batch of fits) is below
// the number of threads and held by no other running task.
TEST(OrderedBatchTest, NoTwoRunningTasksShareASeat) {
    const int threads = 4;
    std::vector<std::atomic<int>> onSeat(threads);
    std::atomic<int> clashes(0), outside(0);
    runInTaskOrder<int>(
        threads, 400,
        [&](int seat, long) {
            if (seat < 0 || seat >= threads) {
                ++outside;
                return 0;
            }
            if (++onSeat[static_cast<size_t>(seat)] != 1) ++clashes;
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            --onSeat[static_cast<size_t>(seat)];
            return 0;
        },
        [](long, int&, const std::string&) {});
    EXPECT_EQ(0, outside.load());
    EXPECT_EQ(0, clashes.load());
}

TEST(OrderedBatchTest, AFailingTaskEndsTheBatchAndReachesTheCaller) {
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        long sequence = 0;
        std::atomic<long> started(0);
        std::vector<long> delivered;
        EXPECT_THROW(runInTaskOrder<long>(
                         threads, 200,
                         [&](int, long task) {
                             ++started;
                             // Task 7 fails before it draws; the others draw.
                             if (task == 7) throw std::runtime_error("task 7");
                             return drawNext(sequence);
                         },
                         [&](long task, long&, const std::string&) { delivered.push_back(task); }),
                     std::runtime_error);
        // The tasks before the failed one are delivered, none after it, and
        // the batch stops taking tasks.
        EXPECT_EQ((std::vector<long>{0, 1, 2, 3, 4, 5, 6}), delivered);
        EXPECT_LT(started.load(), 200);
    }
}

TEST(OrderedBatchTest, AFailingDeliveryEndsTheBatchAndReachesTheCaller) {
    std::vector<long> delivered;
    EXPECT_THROW(runInTaskOrder<long>(
                     4, 100, [](int, long task) { return task; },
                     [&](long task, long&, const std::string&) {
                         if (task == 3) throw std::runtime_error("delivery 3");
                         delivered.push_back(task);
                     }),
                 std::runtime_error);
    EXPECT_EQ((std::vector<long>{0, 1, 2}), delivered);
}

}  // namespace
