#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "var/RefitPipeline.h"

namespace {

using korvane::RefitPipeline;

// A refit on a thread of its own that takes its turn for one sample and
// holds it until released.
class WaitingRefit {
public:
    WaitingRefit(RefitPipeline& pipeline, uint64_t sample)
        : thread([this, &pipeline, sample] {
              RefitPipeline::Turn turn(pipeline, sample);
              went = turn.go();
              begun = true;
              while (!released) std::this_thread::yield();
          }) {}
    ~WaitingRefit() {
        released = true;
        thread.join();
    }
    // True once the turn was given, within a generous time.
    bool begins() {
        for (int i = 0; i < 2000 && !begun; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return begun;
    }
    // Still waiting after a short while (a turn given too early shows here).
    bool waits() {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return !begun;
    }
    void release() { released = true; }
    bool wentAhead() const { return went; }

private:
    std::atomic<bool> begun{false};
    std::atomic<bool> went{false};
    std::atomic<bool> released{false};
    std::thread thread;
};

TEST(RefitPipelineTest, ARefitWaitsForItsSampleAndForACoreTheDrawingLeaves) {
    RefitPipeline pipeline(2);
    WaitingRefit third(pipeline, 2);
    pipeline.samplesWritten(2);
    EXPECT_TRUE(third.waits());
    pipeline.samplesWritten(3);
    ASSERT_TRUE(third.begins());
    EXPECT_TRUE(third.wentAhead());

    // Two refits beside the drawing at most: the next waits for one to end.
    WaitingRefit first(pipeline, 0);
    ASSERT_TRUE(first.begins());
    WaitingRefit second(pipeline, 1);
    EXPECT_TRUE(second.waits());
    third.release();
    EXPECT_TRUE(second.begins());

    // Once the drawing is over there is no such limit, and a sample that was
    // never written is the refit's to report.
    WaitingRefit unwritten(pipeline, 7);
    EXPECT_TRUE(unwritten.waits());
    pipeline.drawingOver();
    EXPECT_TRUE(unwritten.begins());
    EXPECT_TRUE(unwritten.wentAhead());
}

TEST(RefitPipelineTest, EstimatesAreDeliveredOnlyOnceOpen) {
    RefitPipeline pipeline(1);
    std::atomic<int> delivered{-1};
    std::thread delivering([&] { delivered = pipeline.awaitEstimates() ? 1 : 0; });
    pipeline.drawingOver();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(-1, delivered.load());
    pipeline.openEstimates(true);
    delivering.join();
    EXPECT_EQ(1, delivered.load());
    EXPECT_FALSE(pipeline.abandoned());
}

TEST(RefitPipelineTest, AbandoningReleasesEveryoneWithoutATurn) {
    RefitPipeline pipeline(1);
    pipeline.samplesWritten(1);
    WaitingRefit running(pipeline, 0);
    ASSERT_TRUE(running.begins());
    std::vector<std::unique_ptr<WaitingRefit>> waiting;
    for (uint64_t sample : {1u, 5u}) waiting.emplace_back(new WaitingRefit(pipeline, sample));
    std::atomic<int> delivered{-1};
    std::thread delivering([&] { delivered = pipeline.awaitEstimates() ? 1 : 0; });

    pipeline.openEstimates(false);
    delivering.join();
    EXPECT_EQ(0, delivered.load());
    EXPECT_TRUE(pipeline.abandoned());
    for (auto& refit : waiting) {
        ASSERT_TRUE(refit->begins());
        EXPECT_FALSE(refit->wentAhead());
    }
    EXPECT_TRUE(running.wentAhead());
}

}  // namespace
