// The progress model that the fits report to, the text of the progress line
// and the renderer that draws it, with a clock and a sink of the test's own.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "run/progress/Progress.h"
#include "run/progress/ProgressLine.h"
#include "run/progress/ProgressRenderer.h"

namespace {

using korvane::FitProgress;
using korvane::noteFitIteration;
using korvane::ProgressModel;
using korvane::ProgressRenderer;

// Fits on threads of their own report to the installed model as they go:
// the snapshot taken while all are under way sees each one's iteration, the
// one after they ended counts them done.
TEST(ProgressModelTest, FitsOnSeveralThreadsAreSeenWhileTheyRunAndCountedWhenTheyEnd) {
    ProgressModel model;
    ProgressModel::Installed installed(model);
    model.begin(5, 0);
    const int iterations[] = {3, 7, 5};
    std::atomic<int> reported{0};
    std::atomic<bool> release{false};
    std::vector<std::thread> fits;
    for (int completed : iterations)
        fits.emplace_back([&, completed] {
            const FitProgress fit;
            noteFitIteration(completed, 10);
            ++reported;
            while (!release) std::this_thread::yield();
        });
    while (reported < 3) std::this_thread::yield();
    const ProgressModel::Snapshot during = model.snapshot();
    release = true;
    for (std::thread& fit : fits) fit.join();
    const ProgressModel::Snapshot after = model.snapshot();

    EXPECT_TRUE(during.begun);
    EXPECT_EQ(5, during.fits);
    EXPECT_EQ(3, during.running);
    EXPECT_EQ(0, during.done);
    EXPECT_EQ(3, during.lowestIteration);
    EXPECT_EQ(7, during.highestIteration);
    EXPECT_EQ(10, during.iterationLimit);
    EXPECT_DOUBLE_EQ((0.3 + 0.7 + 0.5) / 5, during.shareDone());
    EXPECT_EQ(0, after.running);
    EXPECT_EQ(3, after.done);
    EXPECT_FALSE(after.allDone());
    EXPECT_DOUBLE_EQ(3.0 / 5, after.shareDone());
}

// Without an installed model the hooks do nothing (the job without a
// progress line, and every unit test of the engine).
TEST(ProgressModelTest, FitsWithoutAnInstalledModelReportNothing) {
    ProgressModel model;
    model.begin(2, 0);
    {
        const FitProgress fit;
        noteFitIteration(4, 10);
        korvane::noteSampleDrawn();
    }
    const ProgressModel::Snapshot shot = model.snapshot();
    EXPECT_EQ(0, shot.done);
    EXPECT_EQ(0, shot.running);
    EXPECT_EQ(0, shot.iterationLimit);
    EXPECT_EQ(0, shot.drawn);
}

// More fits at once than the model follows: all are counted when they end,
// the followed ones show their iterations, and a fit within a fit on one
// thread reports its own iterations, the outer one's again after it ends.
TEST(ProgressModelTest, FitsBeyondTheFollowedOnesAndNestedFitsAreCountedRight) {
    ProgressModel model;
    ProgressModel::Installed installed(model);
    const int fits = ProgressModel::kFollowedFits + 4;
    model.begin(fits, 0);
    std::vector<std::unique_ptr<FitProgress>> open;
    for (int f = 0; f < fits; ++f) open.emplace_back(new FitProgress);
    noteFitIteration(9, 20);  // the innermost fit, which has no place
    EXPECT_EQ(ProgressModel::kFollowedFits, model.snapshot().running);
    EXPECT_EQ(0, model.snapshot().highestIteration);
    while (open.size() > 1) open.pop_back();
    noteFitIteration(6, 20);  // the outermost, which has one
    EXPECT_EQ(6, model.snapshot().highestIteration);
    open.pop_back();
    const ProgressModel::Snapshot shot = model.snapshot();
    EXPECT_EQ(fits, shot.done);
    EXPECT_EQ(0, shot.running);
    EXPECT_TRUE(shot.allDone());
}

ProgressModel::Snapshot estimationShot(long fits, long done, int running, int low, int high,
                                       int limit) {
    ProgressModel::Snapshot shot;
    shot.begun = true;
    shot.fits = fits;
    shot.done = done;
    shot.running = running;
    shot.lowestIteration = low;
    shot.highestIteration = high;
    shot.iterationLimit = limit;
    return shot;
}

ProgressModel::Snapshot bootstrapShot(long samples, long drawn, long done, int running, int low,
                                      int high, int limit) {
    ProgressModel::Snapshot shot = estimationShot(samples, done, running, low, high, limit);
    shot.samples = samples;
    shot.drawn = drawn;
    return shot;
}

TEST(ProgressLineTest, TheLineSaysWhatTheFitsHaveDoneInFullOrCompact) {
    struct Case {
        const char* name;
        ProgressModel::Snapshot shot;
        double elapsed;
        double remaining;
        const char* full;
        const char* compact;
    };
    const Case cases[] = {
        {"estimation just begun", estimationShot(8, 0, 0, 0, 0, 0), 0.4, -1,
         "runs 0/8 done, 0:00 elapsed", "runs 0/8, 0:00 elapsed"},
        {"runs at several iterations", estimationShot(8, 3, 4, 56, 62, 300), 12.7, 25.2,
         "runs 3/8 done, 4 running (iteration 57-63 of 300), 0:12 elapsed, about 0:25 left",
         "runs 3/8, iteration 57-63/300, 0:12 elapsed, 0:25 left"},
        {"runs at one iteration", estimationShot(2, 0, 2, 4, 4, 30), 1, -1,
         "runs 0/2 done, 2 running (iteration 5 of 30), 0:01 elapsed",
         "runs 0/2, iteration 5/30, 0:01 elapsed"},
        {"a run past its last iteration", estimationShot(1, 0, 1, 30, 30, 30), 65, 0.5,
         "runs 0/1 done, 1 running (iteration 30 of 30), 1:05 elapsed, about 0:00 left",
         "runs 0/1, iteration 30/30, 1:05 elapsed, 0:00 left"},
        {"no limit reported yet", estimationShot(4, 1, 3, 0, 0, 0), 3725, 7322,
         "runs 1/4 done, 3 running, 1:02:05 elapsed, about 2:02:02 left",
         "runs 1/4, 1:02:05 elapsed, 2:02:02 left"},
        {"bootstrap while drawing", bootstrapShot(10, 6, 2, 3, 8, 8, 50), 4, -1,
         "samples 6/10 drawn, refits 2/10 done, 3 running (iteration 9 of 50), 0:04 elapsed",
         "drawn 6/10, refits 2/10, iteration 9/50, 0:04 elapsed"},
        {"bootstrap after drawing", bootstrapShot(10, 10, 7, 3, 0, 49, 50), 30, 9,
         "refits 7/10 done, 3 running (iteration 1-50 of 50), 0:30 elapsed, about 0:09 left",
         "refits 7/10, iteration 1-50/50, 0:30 elapsed, 0:09 left"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.full, korvane::progressLine(c.shot, c.elapsed, c.remaining)) << c.name;
        EXPECT_EQ(c.compact, korvane::progressLine(c.shot, c.elapsed, c.remaining, true)) << c.name;
    }
}

TEST(ProgressLineTest, TheTimeLeftGoesByThePaceOfTheFitsSoFar) {
    struct Case {
        const char* name;
        double share;
        double seconds;
        double expected;
    };
    const Case cases[] = {
        {"nothing done yet", 0, 30, -1},
        {"less than a second of fits", 0.5, 0.9, -1},
        {"a quarter in ten seconds", 0.25, 10, 30},
        {"all done", 1, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.expected, korvane::remainingSeconds(c.share, c.seconds)) << c.name;
}

// The sink of a test: every draw and clear in order.
class RecordingSink : public korvane::ProgressSink {
public:
    void draw(const std::string& line) override { events.push_back("draw " + line); }
    void clear() override { events.push_back("clear"); }
    int columns() const override { return width; }
    std::vector<std::string> events;
    int width = 200;
};

struct RendererFixture {
    ProgressModel model;
    RecordingSink sink;
    double now = 100;
    ProgressRenderer renderer{model, sink, [this] { return now; }, 0.25};
};

// Nothing before the job begins its fits; then at most one drawing per
// interval unless asked to draw now; once every fit is done the line is
// cleared and nothing more is drawn; finish clears only a line drawn.
TEST(ProgressRendererTest, DrawsAtMostOncePerIntervalFromBeginUntilEveryFitIsDone) {
    RendererFixture f;
    ProgressModel::Installed installed(f.model);
    f.renderer.update(true);
    EXPECT_TRUE(f.sink.events.empty()) << "drawn before the fits began";

    f.model.begin(2, 0);
    f.renderer.update(true);
    ASSERT_EQ(1u, f.sink.events.size());
    EXPECT_EQ("draw runs 0/2 done, 0:00 elapsed", f.sink.events[0]);
    f.now += 0.2;
    f.renderer.update();
    EXPECT_EQ(1u, f.sink.events.size()) << "drawn again within the interval";
    f.renderer.update(true);
    EXPECT_EQ(2u, f.sink.events.size()) << "not drawn when asked to draw now";
    f.now += 0.25;
    f.renderer.update();
    EXPECT_EQ(3u, f.sink.events.size()) << "not drawn again after the interval";

    { const FitProgress first; }
    { const FitProgress second; }
    f.now += 1;
    f.renderer.update();
    f.now += 1;
    f.renderer.update(true);
    f.renderer.finish();
    ASSERT_EQ(4u, f.sink.events.size());
    EXPECT_EQ("clear", f.sink.events[3]) << "the line was not cleared when every fit was done";

    RendererFixture never;
    never.model.begin(0, 0);
    never.renderer.update(true);
    never.renderer.finish();
    EXPECT_TRUE(never.sink.events.empty()) << "an empty job drew or cleared a line";
}

// The time left is estimated from when the fits were first seen at work,
// not from the start of the job (loading the network is no fit); a line
// longer than the terminal is drawn compact, and cut to leave its last column
// free if it is still too long.
TEST(ProgressRendererTest, EstimatesFromTheFitsOwnTimeAndKeepsWithinTheWidth) {
    RendererFixture f;
    ProgressModel::Installed installed(f.model);
    f.model.begin(2, 0);
    f.now += 10;  // loading
    f.renderer.update(true);
    {
        const FitProgress fit;
        f.renderer.update(true);  // first seen at work here
        f.now += 20;
        noteFitIteration(50, 100);  // a quarter of the job in 20 s
        f.renderer.update(true);
    }
    EXPECT_EQ("draw runs 0/2 done, 1 running (iteration 51 of 100), 0:30 elapsed, about 1:00 left",
              f.sink.events.back());

    // The full line, "runs 1/2 done, 0:30 elapsed, about 0:20 left", takes 44
    // columns: 44 leave too few for it.
    f.sink.width = 45;
    f.renderer.update(true);
    EXPECT_EQ("draw runs 1/2 done, 0:30 elapsed, about 0:20 left", f.sink.events.back());
    f.sink.width = 44;
    f.renderer.update(true);
    EXPECT_EQ("draw runs 1/2, 0:30 elapsed, 0:20 left", f.sink.events.back());
    f.sink.width = 20;
    f.renderer.update(true);
    EXPECT_EQ("draw runs 1/2, 0:30 elap", f.sink.events.back());  // 19 columns
}

}  // namespace
