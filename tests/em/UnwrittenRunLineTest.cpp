// A run whose line could not be appended to the per-run file is never
// merged: the best bound of the directory always matches a per-run line. The
// append of the best run's line is made to fail (as a full disk would cut
// it); the best files then hold the best of the runs whose lines were
// written, in modes 0, 1 and 3 alike, and the job counts a lost result.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "em/EMEngine.h"
#include "grouped/GroupedEstimation.h"
#include "format/AtomicWrite.h"
#include "model/ModelTestSupport.h"
#include "signedNetworks.h"

namespace {

using korvane::ResultFileStep;
using model_test::captureStdout;
using test_files::readFile;

struct RunLine {
    unsigned run;
    double bound;
};

std::vector<RunLine> runLines(const std::string& text) {
    std::istringstream lines(text);
    std::vector<RunLine> runs;
    RunLine line{};
    while (lines >> line.run >> line.bound) runs.push_back(line);
    return runs;
}

// The first run of the highest bound, as the merge takes it.
RunLine bestOf(const std::vector<RunLine>& runs) {
    RunLine best = runs.front();
    for (const RunLine& run : runs)
        if (run.bound > best.bound) best = run;
    return best;
}

class UnwrittenRunLineTest : public model_test::ModelTest,
                             public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override {
        korvane::setResultFileHook(nullptr);
        ModelTest::TearDown();
    }

    // Runs 1 to 4 of K = 2 on the monastery in mode GetParam() into the
    // directory name; true when the job lost a result.
    bool estimate(const std::string& name) {
        const std::string directory = path(name);
        EXPECT_EQ(0, ::mkdir(directory.c_str(), 0755));
        const std::string conf = path(name + ".conf");
        test_files::writeFile(conf, std::string("Model_Type\t1\nData_File\t") + KORVANE_TEST_DATA +
                                        "/sampson.txt\nData_Format\t0\nDelim\t1\n");
        const std::string mode = GetParam();
        bool lost = false;
        captureStdout([&] {
            if (mode == "3") {
                korvane::GroupedEstimation estimation;
                estimation.setNumOfClasses(2);
                estimation.configure(conf.c_str(), "\t");
                korvane::StudyFiles files;
                files.perRunBounds = directory + "/modelICL_2_30_30.txt";
                files.bestModel = directory + "/bestModel_2_30_30.txt";
                files.bestBound = directory + "/bestICL_2_30_30.txt";
                estimation.run(1, 4, files);
                lost = estimation.hasLostResults();
                return;
            }
            korvane::EMEngine engine;
            engine.setNumOfClasses(2);
            engine.configure(conf.c_str(), "\t");
            engine.setNumOfEMRuns(4);
            seedRandomGenerator(1, 4);
            if (mode == "1")
                engine.runDetailedOneModel(directory + "/modelICL_2_30_30.txt",
                                           directory + "/bestModel_2_30_30.txt",
                                           directory + "/bestICL_2_30_30.txt", 10, 1);
            else
                engine.runOneModel(directory + "/modelICL_2_30_30.txt",
                                   directory + "/bestModel_2_30_30.txt",
                                   directory + "/bestICL_2_30_30.txt", 10, 1);
            lost = engine.hasLostResults();
        });
        return lost;
    }
};

TEST_P(UnwrittenRunLineTest, RunWithoutItsLineIsNeverTheBest) {
    ::testing::internal::CaptureStderr();
    const bool soloLost = estimate("solo");
    ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(soloLost);
    const std::vector<RunLine> solo = runLines(readFile(path("solo/modelICL_2_30_30.txt")));
    ASSERT_EQ(4u, solo.size());
    const RunLine best = bestOf(solo);

    // Runs are recorded in run order: the append of the best run's line is
    // the (best.run)-th one of the per-run file.
    int appends = 0;
    korvane::setResultFileHook([&](ResultFileStep step, const std::string& at) {
        if (step != ResultFileStep::Append ||
            at.find("cut/modelICL_2_30_30.txt") == std::string::npos)
            return true;
        return ++appends != static_cast<int>(best.run);
    });
    ::testing::internal::CaptureStderr();
    const bool lost = estimate("cut");
    const std::string errors = ::testing::internal::GetCapturedStderr();
    korvane::setResultFileHook(nullptr);
    EXPECT_TRUE(lost);
    const std::vector<RunLine> written = runLines(readFile(path("cut/modelICL_2_30_30.txt")));
    ASSERT_EQ(3u, written.size());
    for (const RunLine& run : written) EXPECT_NE(best.run, run.run);
    const double stored = std::strtod(readFile(path("cut/bestICL_2_30_30.txt")).c_str(), nullptr);
    const double expected = bestOf(written).bound;
    EXPECT_NEAR(expected, stored, 1e-9 * std::fabs(expected)) << errors;
    EXPECT_NE(std::string::npos, errors.find("Run " + std::to_string(best.run) + " (lower bound "))
        << errors;
    EXPECT_NE(std::string::npos,
              errors.find(") is not merged into the best files: its line could not be written to " +
                          path("cut/modelICL_2_30_30.txt")))
        << errors;
}

INSTANTIATE_TEST_SUITE_P(Modes, UnwrittenRunLineTest, ::testing::Values("0", "1", "3"),
                         [](const ::testing::TestParamInfo<const char*>& mode) {
                             return std::string("Mode") + mode.param;
                         });

}  // namespace
