// The failed-condition diagnostics of one fit: the source file named relative
// to the repository, only the first diagnostic kept and the others counted
// while a RunDiagnostics lives on the thread, and everything shown at once
// outside one.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "math/RunDiagnostics.h"
#include "math/ludcmp.h"

namespace {

using korvane::RunDiagnostics;

const char* const kPivot = "src/math/ludcmp.cpp:26: pivot: Assertion `fabs(big)>1e-30' failed.\n";

// A decomposition that meets a singular pivot.
void failOnce() {
    Matrix singular(2, 2);
    singular.set(0);  // a matrix's entries start undefined
    std::vector<int> order(2);
    EXPECT_EQ(0, ludcmp(singular, order.data()));
}

struct CountCase {
    const char* name;
    int failures;
    std::string text;
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

class RunDiagnosticsCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(RunDiagnosticsCountTest, KeepsTheFirstAndCountsTheOthers) {
    const CountCase& c = GetParam();
    testing::internal::CaptureStderr();
    std::string text;
    {
        RunDiagnostics diagnostics("run");
        for (int i = 0; i < c.failures; ++i) failOnce();
        text = diagnostics.text();
    }
    EXPECT_EQ("", testing::internal::GetCapturedStderr()) << "shown before the run's end";
    EXPECT_EQ(c.text, text);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, RunDiagnosticsCountTest,
    testing::Values(
        CountCase{"None", 0, ""}, CountCase{"One", 1, kPivot},
        CountCase{"Two", 2, std::string(kPivot) + "... and 1 more singular pivot in this run\n"},
        CountCase{"Many", 272,
                  std::string(kPivot) + "... and 271 more singular pivots in this run\n"}),
    [](const testing::TestParamInfo<CountCase>& p) { return std::string(p.param.name); });

// Outside a fit every diagnostic is shown at once; a fit's log holds only
// what failed on its own thread, and one fit after another starts afresh.
TEST(RunDiagnosticsTest, HoldsOnlyItsOwnThreadsFitAndShowsTheRestAtOnce) {
    testing::internal::CaptureStderr();
    failOnce();
    failOnce();
    EXPECT_EQ(std::string(kPivot) + kPivot, testing::internal::GetCapturedStderr());

    testing::internal::CaptureStderr();
    std::string text;
    {
        RunDiagnostics diagnostics("refit");
        std::thread other(failOnce);
        other.join();
        failOnce();
        failOnce();
        text = diagnostics.text();
    }
    EXPECT_EQ(kPivot, testing::internal::GetCapturedStderr()) << "the other thread's, at once";
    EXPECT_EQ(std::string(kPivot) + "... and 1 more singular pivot in this refit\n", text);

    RunDiagnostics next("run");
    EXPECT_EQ("", next.text());
}

TEST(RunDiagnosticsTest, NamesFilesRelativeToTheRepository) {
    EXPECT_STREQ("tests/math/RunDiagnosticsTest.cpp", korvane::repositoryPath(__FILE__));
    EXPECT_STREQ("/elsewhere/src/x.cpp", korvane::repositoryPath("/elsewhere/src/x.cpp"));
}

}  // namespace
