#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "util/HelperThreads.h"

namespace {

using korvane::runPieces;

// Every piece runs once, the first on the caller, also when calls follow one
// another (parked helpers are reused) and when several callers share them.
TEST(HelperThreadsTest, EveryPieceRunsOnceAndTheFirstOnTheCaller) {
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
TEST(HelperThreadsTest, AFailureReachesTheCallerOnceAllPiecesEnded) {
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

}  // namespace
