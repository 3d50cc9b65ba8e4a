// The executable from an edge list to a fit: korvane-prepare writes the
// network, its vertex table and the configuration, and korvane mode 0 runs
// on that configuration as written.

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "e2e/RunProgram.h"
#include "prepare/PrepareTestSupport.h"

namespace {

using preparetest::contains;

class PrepareEndToEndTest : public preparetest::PrepareTest {};

TEST_F(PrepareEndToEndTest, PreparedNetworkFitsInModeZero) {
    // Both programs run in the scratch directory, the second on the configuration the first wrote
    // beside market.txt.
    const e2e::ProgramResult prepared = e2e::runInDirectory(
        KORVANE_PREPARE_EXE, {preparetest::fixture("ratings.csv"), path("market.txt")}, dir);
    ASSERT_TRUE(prepared.exited()) << prepared.describe();
    // Read before the second run, since that run's messages are read from the same stderr.txt.
    const std::string summary = test_files::readFile(path("stderr.txt"));
    ASSERT_EQ(0, prepared.exitStatus) << summary;
    EXPECT_TRUE(contains(summary, "a header row, 1 comment and 0 blank lines skipped")) << summary;
    EXPECT_TRUE(contains(summary, "self-ties                1 (line 28)")) << summary;
    EXPECT_TRUE(contains(summary, "repeated pairs (first stands) 1 (line 29)")) << summary;
    EXPECT_TRUE(contains(summary, "values 0                 1 (line 27)")) << summary;
    const std::string network = test_files::readFile(path("market.txt"));
    // Position 0 means that the file begins with the count; a match further down would be a
    // different line.
    EXPECT_EQ(0u, network.find("17\n")) << network;  // 17 labels, each in a tie kept
    EXPECT_EQ("", test_files::readFile(path("stdout.txt")));

    // The output directory of the fit is made here, before korvane is started with its path.
    ASSERT_EQ(0, ::mkdir(path("fit").c_str(), 0755));
    const e2e::ProgramResult fitted = e2e::runInDirectory(
        KORVANE_EXE, {"0", path("market.conf"), path("fit"), "2", "1", "2"}, dir);
    ASSERT_TRUE(fitted.exited()) << fitted.describe();
    EXPECT_EQ(0, fitted.exitStatus) << test_files::readFile(path("stderr.txt"));
    const std::string model = test_files::readFile(path("fit/bestModel_2_30_30.txt"));
    const size_t tau = model.find("tau:\n");
    ASSERT_NE(std::string::npos, tau) << model;
    // Skips the 5 characters of "tau:" and its line end, so that the stream starts at the first
    // row of probabilities.
    std::istringstream rows(model.substr(tau + 5));
    int vertices = 0;
    // Empty lines are not counted, so a line end after the last row cannot add a vertex. The total
    // must equal the 17 at the top of the network file, which shows that both programs agree on
    // the number of vertices.
    for (std::string row; std::getline(rows, row);) vertices += row.empty() ? 0 : 1;
    EXPECT_EQ(17, vertices) << "one row of class probabilities per vertex";
}

// Help goes to standard output with status 0, while a command line that cannot be used gives
// status 2 and a message on standard error. Status 1 is kept for trouble with the input.
TEST_F(PrepareEndToEndTest, HelpAndBadCommandLine) {
    const e2e::ProgramResult help = e2e::runInDirectory(KORVANE_PREPARE_EXE, {"--help"}, dir);
    EXPECT_EQ(0, help.exitStatus) << help.describe();
    const std::string text = test_files::readFile(path("stdout.txt"));
    EXPECT_TRUE(contains(text, "--repeated")) << text;
    EXPECT_TRUE(contains(text, "Exit status: 0 done; 1 the input")) << text;
    const e2e::ProgramResult bad = e2e::runInDirectory(KORVANE_PREPARE_EXE, {"only-one"}, dir);
    EXPECT_EQ(2, bad.exitStatus) << bad.describe();
    EXPECT_TRUE(contains(test_files::readFile(path("stderr.txt")), "OUTPUT is required"));
}

}  // namespace
