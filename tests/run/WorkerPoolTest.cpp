#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "run/OrderedBatch.h"
#include "run/WorkerPool.h"

namespace {

using korvane::BackgroundWork;
using korvane::runPieces;

// Every piece runs once, the first on the caller, also when calls follow one
// another (parked helpers are reused) and when several callers share them.
TEST(WorkerPoolPiecesTest, EveryPieceRunsOnceAndTheFirstOnTheCaller) {
    for (int count : {0, 1, 2, 5, 40}) {
        for (int call = 0; call < 3; ++call) {
            std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
            std::thread::id firstOn;
            runPieces(count, [&](int piece) {
                if (piece == 0) firstOn = std::this_thread::get_id();
                ++runs[static_cast<size_t>(piece)];
            });
            for (int piece = 0; piece < count; ++piece)
                EXPECT_EQ(1, runs[static_cast<size_t>(piece)].load()) << count << " " << piece;
            if (count > 0) {
                EXPECT_EQ(std::this_thread::get_id(), firstOn);
            }
        }
    }

    std::vector<std::thread> callers;
    std::vector<long> sums(6, 0);
    for (size_t c = 0; c < sums.size(); ++c)
        callers.emplace_back([&sums, c] {
            for (int call = 0; call < 200; ++call) {
                std::vector<long> parts(7, 0);
                runPieces(7, [&](int piece) { parts[static_cast<size_t>(piece)] = piece + 1; });
                for (long part : parts) sums[c] += part;
            }
        });
    for (std::thread& caller : callers) caller.join();
    for (long sum : sums) EXPECT_EQ(200 * 28, sum);
}

// A failing piece is handed to the caller, after every other piece has run.
TEST(WorkerPoolPiecesTest, AFailureReachesTheCallerOnceAllPiecesEnded) {
    std::atomic<int> ended(0);
    EXPECT_THROW(runPieces(6,
                           [&](int piece) {
                               if (piece == 3) throw std::runtime_error("piece 3");
                               std::this_thread::sleep_for(std::chrono::milliseconds(5));
                               ++ended;
                           }),
                 std::runtime_error);
    EXPECT_EQ(5, ended.load());
    // The helpers are still there for the next call.
    std::atomic<int> runs(0);
    runPieces(4, [&](int) { ++runs; });
    EXPECT_EQ(4, runs.load());
}

// Pieces of work run one after the other, on a worker or at once, and what
// one throws reaches the caller at finish, or at the next start.
TEST(WorkerPoolBesideTest, RunsInOrderAndHandsOnFailures) {
    BackgroundWork work;
    std::string done;
    work.start([&] { done += "a"; }, true);
    work.start([&] { done += "b"; }, false);
    EXPECT_EQ("ab", done);
    work.start([&] { done += "c"; }, true);
    work.finish();
    EXPECT_EQ("abc", done);

    work.start([] { throw std::runtime_error("out of room"); }, true);
    EXPECT_THROW(work.finish(), std::runtime_error);
    work.finish();  // the failure is handed on once
    work.start([] { throw std::runtime_error("again"); }, true);
    EXPECT_THROW(work.start([&] { done += "d"; }, true), std::runtime_error);
    EXPECT_EQ("abc", done);
    EXPECT_THROW(work.start([] { throw std::runtime_error("here"); }, false), std::runtime_error);
}

// Every offer reserves its workers when it is made: a job beside the caller
// runs on a worker of its own while every worker of a batch waits for what
// that job does (as mode 2's refits wait for the samples drawn beside them).
TEST(WorkerPoolBesideTest, AJobBesideRunsWhileABatchWaitsForIt) {
    std::atomic<bool> released(false);
    std::thread batchCaller([&] {
        korvane::runInTaskOrder<int>(
            6, 6,
            [&](int, long) {
                while (!released) std::this_thread::sleep_for(std::chrono::microseconds(100));
                return 1;
            },
            [](long, int&, const std::string&) {});
    });
    // Give the batch time to take its workers first.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    BackgroundWork job;
    ASSERT_TRUE(job.startBeside([&] { released = true; }));
    batchCaller.join();
    job.finish();
    EXPECT_TRUE(released.load());
}

}  // namespace
