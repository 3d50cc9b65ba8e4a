// The library against the programs: a network handed over from memory gives
// what korvane-prepare and `korvane 3` give for the same ties and seed, to
// the last digit written, and bad input is refused with a message.

#include <gtest/gtest.h>
#include <korvane/korvane.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "api/LibraryTestSupport.h"
#include "e2e/RunProgram.h"

namespace {

namespace fs = std::filesystem;
using namespace korvane::api;
using api_test::fixed10;
using api_test::readAll;

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        work = fs::temp_directory_path() /
               ("korvane-library-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(work);
        fs::create_directories(work / "out");
    }
    void TearDown() override { fs::remove_all(work); }
    fs::path work;
};

// The best bound and every tau row of the best model that a program wrote
// with the suffix, against the fit.
void expectBestFiles(const fs::path& out, const std::string& suffix, const Fit& fit) {
    std::ostringstream best;
    best << std::setprecision(10) << fit.bound;  // ten significant digits, as the file has
    EXPECT_EQ(readAll(out / ("bestICL_" + suffix + ".txt")), best.str());
    std::ifstream model(out / ("bestModel_" + suffix + ".txt"));
    std::string line;
    while (std::getline(model, line) && line.rfind("tau", 0) != 0) {
    }
    for (uint32_t v = 0; v < fit.numOfVertices; ++v) {
        ASSERT_TRUE(std::getline(model, line)) << "the model file ends before vertex " << v;
        std::ostringstream row;
        for (uint32_t k = 0; k < fit.classes; ++k)
            row << (k ? "\t" : "") << fixed10(fit.tau[v * fit.classes + k]);
        EXPECT_EQ(line, row.str()) << "vertex " << v;
    }
}

TEST_F(LibraryTest, FitIsModeThreeOfTheSameTiesAndSeed) {
    const Network network = api_test::monastery();
    ASSERT_EQ(18u, network.numOfVertices());
    FitOptions options;
    options.classes = 3;
    options.starts = 6;
    options.seed = 7;
    const Fit fit = korvane::api::fit(network, options);

    std::ofstream(work / "net.conf") << api_test::monasteryConfiguration("Run_Seed\t7\n");
    const e2e::ProgramResult run =
        e2e::runInDirectory(KORVANE_EXE, {"3", "net.conf", "out", "3", "1", "6"}, work.string());
    ASSERT_TRUE(run.exited() && run.exitStatus == 0) << run.describe();

    // Every run's line of the per-run file, and the best bound.
    std::ostringstream lines;
    for (const korvane::api::Run& r : fit.runs)
        lines << r.number << "\t" << fixed10(r.bound) << "\n";
    EXPECT_EQ(readAll(work / "out" / "modelICL_3_30_30.txt"), lines.str());
    expectBestFiles(work / "out", "3_30_30", fit);
    // Nothing printed: what the engine said is in the messages.
    EXPECT_FALSE(fit.messages.empty());
}

TEST_F(LibraryTest, PerVertexFitIsModeZeroOrOneOfTheSameRunRange) {
    const Network network = api_test::monastery();
    std::ofstream(work / "net.conf") << api_test::monasteryConfiguration("");
    struct Case {
        const char* mode;
        uint32_t K;
        unsigned from, to;
    } cases[] = {{"0", 2, 1, 5}, {"1", 3, 3, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("mode ") + c.mode);
        fs::remove_all(work / "out");
        fs::create_directories(work / "out");
        PerVertexOptions options;
        options.classes = c.K;
        options.fromRun = c.from;
        options.toRun = c.to;
        options.detailed = std::string(c.mode) == "1";
        const Fit fit = fitPerVertex(network, options);
        const e2e::ProgramResult run =
            e2e::runInDirectory(KORVANE_EXE,
                                {c.mode, "net.conf", "out", std::to_string(c.K),
                                 std::to_string(c.from), std::to_string(c.to)},
                                work.string());
        ASSERT_TRUE(run.exited() && run.exitStatus == 0) << run.describe();
        expectBestFiles(work / "out", std::to_string(c.K) + "_30_30", fit);
    }
}

TEST_F(LibraryTest, LabelsKeepTheirVerticesUnderPrepareRules) {
    // Ratings thresholded to signs; a self-tie and a rating of 0 left out;
    // a repeated pair settled by its last line.
    TieRules rules;
    rules.positiveMin = 1;
    rules.negativeMax = -1;
    rules.repeated = "last";
    const Network network =
        Network::fromLabels({"ann", "bob", "cy", "ann", "bob", "ann"},
                            {"bob", "cy", "cy", "cy", "ann", "bob"}, {5, -3, 2, 0, 4, -2}, rules);
    EXPECT_EQ((std::vector<std::string>{"ann", "bob", "cy"}), network.labels());
    EXPECT_EQ(3u, network.numOfTies());  // ann->bob (last: -2), bob->cy, bob->ann
}

TEST_F(LibraryTest, BadInputIsRefusedWithAMessage) {
    const std::vector<double> nan = {std::numeric_limits<double>::quiet_NaN()};
    const int64_t negative[] = {-1}, zero[] = {0}, one[] = {1};
    const double sign[] = {1};
    api_test::expectRefusals({
        {"NaN value", [&] { Network::fromLabels({"a"}, {"b"}, nan); }, "finite number"},
        {"negative id", [&] { Network::fromIds(negative, one, sign, 1); }, "integers from 0"},
        {"empty graph", [&] { Network::fromLabels({}, {}, {}); }, "no tie"},
        {"self-ties only", [&] { Network::fromIds(zero, zero, sign, 1); }, "no tie remains"},
        {"lengths differ",
         [&] {
             Network::fromLabels({"a", "b"}, {"b"}, {1});
         },
         "differ"},
        {"unknown policy",
         [&] {
             TieRules rules;
             rules.repeated = "mean";
             Network::fromLabels({"a"}, {"b"}, {1}, rules);
         },
         "first, last or sum"},
        {"too many classes",
         [&] {
             const Network two = Network::fromIds(zero, one, sign, 1);
             FitOptions options;
             options.classes = 5;
             fit(two, options);
         },
         "5"},
    });
}

}  // namespace
