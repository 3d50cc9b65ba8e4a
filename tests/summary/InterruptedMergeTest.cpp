// Every reader of a best pair sees the window of a merge stopped between its
// two renames: the new model stands beside the old, lower bound, its own
// bound pending in bestICL_S.txt.pending. params, members, fitted, blocks
// and icl read the pair as the model and the pending bound, and say on
// standard error that the merge was interrupted; a pending bound whose model
// never landed, or one left once the pair was whole, changes nothing.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/AtomicWrite.h"
#include "summary/SummaryTestSupport.h"
#include "results/BestFiles.h"

namespace {

using korvane::ResultFileStep;
using summarytest::readText;
using summarytest::runSummary;
using summarytest::ScratchDirectory;
using summarytest::SummaryRun;
using summarytest::writeText;

std::string modelFile(const char* alpha) {
    return std::string("alpha:\n") + alpha +
           "\nexcessTrustTheta:\n-1.0000000000\t-1.5000000000\nnegDenTheta:\n-3.0000000000\n"
           "posDenTheta:\nnegRecTheta:\n1.5000000000\nposRecTheta:\n2.0000000000\ntau:\n"
           "1.0000000000\t0.0000000000\n0.0000000000\t1.0000000000\n"
           "1.0000000000\t0.0000000000\n0.0000000000\t1.0000000000\n";
}

const std::string kOldModel = modelFile("0.5000000000\t0.5000000000");
const std::string kNewModel = modelFile("0.2500000000\t0.7500000000");

// How the merge of the new model (bound -15) over the old pair (-20) stops.
struct Window {
    const char* name;
    ResultFileStep step;
    const char* file;          // the step's file
    bool kill;                 // killed there; else the step fails
    const std::string* model;  // what the readers then read
    const char* bound;
    bool interrupted;  // whether they say so
};

const Window kWindows[] = {
    // The second rename refused (a bound owned by another user) or killed.
    {"BoundRenameFailed", ResultFileStep::Rename, "bestICL_2_30_30.txt", false, &kNewModel, "-15",
     true},
    {"KilledBetweenTheRenames", ResultFileStep::AfterRename, "bestModel_2_30_30.txt", true,
     &kNewModel, "-15", true},
    // Killed before its model landed: the old pair stands.
    {"KilledBeforeTheModelRename", ResultFileStep::Rename, "bestModel_2_30_30.txt", true,
     &kOldModel, "-20", false},
    // Killed after the second rename: the pair is whole.
    {"KilledAfterTheBoundRename", ResultFileStep::AfterRename, "bestICL_2_30_30.txt", true,
     &kNewModel, "-15", false},
};

void PrintTo(const Window& window, std::ostream* os) {
    *os << window.name;
}

class InterruptedMergeTest : public ::testing::TestWithParam<Window> {};

TEST_P(InterruptedMergeTest, ReadersTakeThePendingBoundOfTheModelInPlace) {
    const Window& window = GetParam();
    ScratchDirectory scratch;
    const std::string modelPath = scratch.path("bestModel_2_30_30.txt");
    const std::string boundPath = scratch.path("bestICL_2_30_30.txt");
    writeText(modelPath, kOldModel);
    writeText(boundPath, "-20");
    writeText(scratch.path("modelICL_2_30_30.txt"), "1\t-20.0000000000\n2\t-15.0000000000\n");

    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        korvane::setResultFileHook([&](ResultFileStep step, const std::string& at) {
            const std::string name = at.substr(at.find_last_of('/') + 1);
            if (step != window.step || name != window.file) return true;
            if (window.kill) ::raise(SIGKILL);
            return false;
        });
        ::close(2);  // the merge's report of its failure is not this test's
        korvane::mergeBestFiles(modelPath, boundPath, -15, 10,
                                [](std::ofstream& out) { out << kNewModel; });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_EQ(*window.model, readText(modelPath));

    const std::string note = "korvane-summary: warning: a merge into " + scratch.path() +
                             " was interrupted between its two renames: " + modelPath +
                             " is its model, whose bound -15 still waits in " + boundPath +
                             ".pending (" + boundPath +
                             " holds -20, the bound of the model before); the pair is read as "
                             "that model with the bound -15, and the next merge into " +
                             scratch.path() + " completes it\n";
    const std::vector<std::vector<std::string>> commands = {
        {"params", scratch.path()}, {"members", scratch.path()}, {"fitted", modelPath},
        {"blocks", scratch.path()}, {"icl", scratch.path()},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command.front());
        const SummaryRun run = runSummary(scratch, command);
        EXPECT_EQ(0, run.status) << run.err;
        // Before the model landed the run's line stands above the stored
        // best, which icl says as it says any lost update.
        const bool lostUpdate = command.front() == "icl" && window.model == &kOldModel;
        EXPECT_EQ(window.interrupted ? note
                  : lostUpdate
                      ? "korvane-summary: warning: " + scratch.path("modelICL_2_30_30.txt") +
                            ": run 2 has bound -15, above the stored best -20\n"
                      : "",
                  run.err);
        if (command.front() == "params") {
            EXPECT_NE(std::string::npos,
                      run.out.find(std::string("2_30_30\t2\tlowerBound\t") + window.bound + "\n"))
                << run.out;
            EXPECT_NE(std::string::npos,
                      run.out.find(window.model == &kNewModel ? "alpha[0]\t0.2500000000\n"
                                                              : "alpha[0]\t0.5000000000\n"))
                << run.out;
        }
        if (command.front() == "icl") {
            // The bound, and so the ICL, of the pair as read; both runs'
            // lines agree with it or lie below it.
            EXPECT_NE(std::string::npos, run.out.find(std::string("\t") + window.bound + "\t"))
                << run.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, InterruptedMergeTest, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<Window>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
