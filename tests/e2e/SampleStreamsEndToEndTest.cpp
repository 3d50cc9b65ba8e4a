// A bootstrap sample is a function of the seed and its index alone: the same
// sample index gives byte-identical sample files and estimates whether it is
// drawn in one range or in several, by jobs that split the range any way, on
// one thread or on many. The refits' random starts (Randomized_Init 1 and
// 2) come from the sample's own stream as well.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "e2e/RunProgram.h"

namespace {

using test_files::readFile;
using test_files::writeFile;

const char* const kFitted = "300\n2\n0.4\t0.6\n-2.5\t-3\n-4\n2\n3\n";

struct Job {
    unsigned from, to;
    const char* threads;
};

class SampleStreamsEndToEnd : public test_files::ScratchDirectory<::testing::TestWithParam<int>> {
protected:
    SampleStreamsEndToEnd() : ScratchDirectory("korvane-streams") {}

    // Runs each job into its own output directory under name/; returns the
    // directories.
    std::vector<std::string> run(const std::string& name, const std::vector<Job>& jobs,
                                 const std::string& conf) {
        std::vector<std::string> dirs;
        for (const Job& job : jobs) {
            const std::string dir = work + "/" + name + "-" + std::to_string(job.from);
            EXPECT_EQ(0, ::mkdir(dir.c_str(), 0755));
            EXPECT_EQ(0, ::mkdir((dir + "/out").c_str(), 0755));
            writeFile(dir + "/fitted.txt", kFitted);
            writeFile(dir + "/boot.txt", conf);
            e2e::ThreadLimit limit(job.threads);
            const e2e::ProgramResult result =
                e2e::runInDirectory(KORVANE_EXE,
                                    {"2", std::to_string(job.from), std::to_string(job.to),
                                     "fitted.txt", "boot.txt", "out"},
                                    dir);
            EXPECT_TRUE(result.exited() && result.exitStatus == 0)
                << result.describe() << readFile(dir + "/stderr.txt");
            dirs.push_back(dir);
        }
        return dirs;
    }
};

std::vector<std::string> filesOf(unsigned s) {
    const std::string i = std::to_string(s);
    return {"samples/Y_" + i + ".txt", "samples/Z_" + i + ".txt",
            "estimates/parameters" + i + ".txt"};
}

TEST_P(SampleStreamsEndToEnd, SampleIsTheSameInAnyRangeSplitAndThreadCount) {
    const std::string conf = "Model_Type\t2\nMax_Num_Of_EM_Iterations\t5\nRandomized_Init\t" +
                             std::to_string(GetParam()) + "\n";
    const std::string whole = run("whole", {{1, 6, "1"}}, conf)[0];
    const std::vector<std::string> parts =
        run("parts", {{1, 3, "2"}, {4, 5, "4"}, {6, 6, "1"}}, conf);
    const std::string all = run("all", {{2, 6, "0"}}, conf)[0];
    for (unsigned s = 1; s <= 6; ++s) {
        const std::string& part = parts[s <= 3 ? 0 : s <= 5 ? 1 : 2];
        for (const std::string& file : filesOf(s)) {
            const std::string expected = readFile(whole + "/out/" + file);
            ASSERT_FALSE(expected.empty()) << file;
            EXPECT_EQ(expected, readFile(part + "/out/" + file)) << file << " of the split jobs";
            if (s >= 2) {
                EXPECT_EQ(expected, readFile(all + "/out/" + file)) << file << " on all threads";
            }
        }
    }
    // Another seed, other samples.
    const std::string reseeded = run("seed", {{1, 1, "1"}}, conf + "Sampler_Seed\t2\n")[0];
    EXPECT_NE(readFile(whole + "/out/samples/Y_1.txt"),
              readFile(reseeded + "/out/samples/Y_1.txt"));
}

INSTANTIATE_TEST_SUITE_P(RandomizedInit, SampleStreamsEndToEnd, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return "Init" + std::to_string(param.param);
                         });

}  // namespace
