// Runs that cannot be a result, through the built executable. On
// tests/data/all-negative-20.txt (20 vertices, 200 ties, every one negative)
// the likelihood has no finite maximum: every K = 2 fit runs its parameters
// past 1000 in magnitude, where the bound is lost to rounding (run 1 ends at
// -22.77, far above a sane fit), and some overflow to a positive bound. Such
// a run keeps its per-run line, is reported on standard error, never becomes
// the best of its invocation nor replaces a stored best, and the job ends
// with status 1, in modes 0 and 1 alike, whatever the number of threads.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "e2e/RunProgram.h"

namespace {

namespace fs = std::filesystem;

using test_files::readFile;
using test_files::writeFile;

const char* const kPerRun = "out/modelICL_2_30_30.txt";
const char* const kBestBound = "out/bestICL_2_30_30.txt";
const char* const kBestModel = "out/bestModel_2_30_30.txt";

struct ImpossibleRow {
    const char* name;
    const char* mode;
    const char* threads;
    const char* fromRun;
    const char* toRun;
    std::vector<std::string> errors;  // parts of standard error
};

void PrintTo(const ImpossibleRow& c, std::ostream* os) {
    *os << c.name;
}

const char* const kRun1 =
    "Run 1 ended with the lower bound -22.7725913006, which cannot be a result: a parameter "
    "passed 1000 in magnitude, where the bound is lost to rounding: the likelihood has no "
    "finite maximum on this network. It is recorded in out/modelICL_2_30_30.txt but never "
    "taken as a best\n";
const char* const kRun2 =
    "Run 2 ended with the lower bound 968.6040713872, which cannot be a result: it is positive, "
    "and a bound on the log-likelihood of discrete data cannot be. It is recorded in "
    "out/modelICL_2_30_30.txt but never taken as a best\n";
const char* const kNoneOfFour =
    "No run reached a lower bound that can be a result (4 of 4 could not be); no best result is "
    "written to out/bestModel_2_30_30.txt or out/bestICL_2_30_30.txt\n";

class ImpossibleBoundEndToEnd
    : public test_files::ScratchDirectory<::testing::TestWithParam<ImpossibleRow>> {
protected:
    ImpossibleBoundEndToEnd() : ScratchDirectory("korvane-impossible-bound") {}
    void SetUp() override {
        ScratchDirectory::SetUp();
        ASSERT_EQ(0, ::mkdir(at("out").c_str(), 0755));
        writeFile(at("conf.txt"), std::string("Model_Type\t1\nData_File\t") + KORVANE_TEST_DATA +
                                      "/all-negative-20.txt\nData_Format\t0\nDelim\t1\n");
        const char* previous = std::getenv("KORVANE_THREADS");
        if (previous != nullptr) savedThreads = previous;
    }
    void TearDown() override {
        if (savedThreads.empty())
            ::unsetenv("KORVANE_THREADS");
        else
            ::setenv("KORVANE_THREADS", savedThreads.c_str(), 1);
        ScratchDirectory::TearDown();
    }
    e2e::ProgramResult estimate(const char* threads, const char* from, const char* to,
                                const char* mode = "0") {
        ::setenv("KORVANE_THREADS", threads, 1);
        return e2e::runInDirectory(KORVANE_EXE, {mode, "conf.txt", "out", "2", from, to}, work);
    }
    std::string savedThreads;
};

TEST_P(ImpossibleBoundEndToEnd, RecordsTheRunButNeverTakesItAsBest) {
    const ImpossibleRow& c = GetParam();
    const e2e::ProgramResult result = estimate(c.threads, c.fromRun, c.toRun, c.mode);
    const std::string errors = readFile(at("stderr.txt"));
    ASSERT_TRUE(result.exited()) << result.describe() << "\n" << errors;
    EXPECT_EQ(1, result.exitStatus) << errors;
    for (const std::string& part : c.errors)
        EXPECT_NE(std::string::npos, errors.find(part)) << "missing: [" << part << "]\n" << errors;
    const std::string perRun = readFile(at(kPerRun));
    const int runs = std::atoi(c.toRun) - std::atoi(c.fromRun) + 1;
    EXPECT_EQ(static_cast<size_t>(runs), std::count(perRun.begin(), perRun.end(), '\n')) << perRun;
    EXPECT_FALSE(fs::exists(at(kBestBound)));
    EXPECT_FALSE(fs::exists(at(kBestModel)));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ImpossibleBoundEndToEnd,
    testing::Values(
        ImpossibleRow{"FourRuns", "0", "1", "1", "4", {kRun1, kRun2, kNoneOfFour}},
        ImpossibleRow{"FourRunsOnFourThreads", "0", "4", "1", "4", {kRun1, kRun2, kNoneOfFour}},
        ImpossibleRow{"DivergedInModeOne",
                      "1",
                      "1",
                      "2",
                      "2",
                      {"Run 2 ended with the lower bound -252.6334706256, which cannot be a "
                       "result: a parameter passed 1000 in magnitude",
                       "No run reached a lower bound that can be a result (1 of 1 could not "
                       "be)"}},
        ImpossibleRow{"PositiveBound",
                      "0",
                      "1",
                      "2",
                      "2",
                      {"Run 2 ended with the lower bound 65.2861729311, which cannot",
                       "No run reached a lower bound that can be a result (1 of 1 could not "
                       "be); no best result is written to out/bestModel_2_30_30.txt or "
                       "out/bestICL_2_30_30.txt\n"}}),
    [](const testing::TestParamInfo<ImpossibleRow>& p) { return std::string(p.param.name); });

// A stored best stays as it is when a later invocation ends with runs that
// cannot be a result above it.
TEST_F(ImpossibleBoundEndToEnd, LeavesTheStoredBestAsItIs) {
    const std::string bound = "-5000";
    const std::string model = "the model of an earlier, sane fit\n";
    writeFile(at(kBestBound), bound);
    writeFile(at(kBestModel), model);
    const e2e::ProgramResult result = estimate("1", "1", "4");
    ASSERT_TRUE(result.exited()) << result.describe();
    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ(bound, readFile(at(kBestBound)));
    EXPECT_EQ(model, readFile(at(kBestModel)));
}

// The fits of this network meet singular pivots: each run shows its first
// diagnostic, named relative to the repository, and the count of the others,
// and the same text whatever the number of threads.
TEST_F(ImpossibleBoundEndToEnd, ShowsTheFirstSingularPivotOfEachRunInRunOrder) {
    ASSERT_EQ(1, estimate("1", "1", "4").exitStatus);
    const std::string oneThread = readFile(at("stderr.txt"));
    fs::remove(at(kPerRun));
    ASSERT_EQ(1, estimate("4", "1", "4").exitStatus);
    EXPECT_EQ(oneThread, readFile(at("stderr.txt")));
    const std::string first =
        "src/math/ludcmp.cpp:26: pivot: Assertion `fabs(big)>1e-30' failed.\n";
    EXPECT_EQ(0u, e2e::withoutBoundaryWarnings(oneThread).find(
                      first + "... and 9 more singular pivots in this run\n"))
        << oneThread;
    size_t shown = 0;
    for (size_t at = oneThread.find(first); at != std::string::npos;
         at = oneThread.find(first, at + 1))
        ++shown;
    EXPECT_EQ(4u, shown) << oneThread;
}

}  // namespace
