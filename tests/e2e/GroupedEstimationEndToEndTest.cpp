// Mode 3, the estimation over the distinct received-sign sums, through the
// built executable on the monastery: one line per run on standard output,
// the result files of mode 0 with the same configuration, merged with mode 0
// runs in either order, the same bytes from the same run range, and the
// refusals of bad input.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "e2e/RunProgram.h"

namespace {

namespace fs = std::filesystem;

using test_files::readFile;
using test_files::writeFile;

const char* const kPerRun = "modelICL_2_30_30.txt";
const char* const kBestBound = "bestICL_2_30_30.txt";
const char* const kBestModel = "bestModel_2_30_30.txt";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) all.push_back(line);
    return all;
}

// The bounds of a per-run file, by run number, as written.
std::vector<std::pair<unsigned, std::string>> perRunBounds(const std::string& text) {
    static const std::regex format("([0-9]+)\t(-?[0-9]+\\.[0-9]{10})");
    std::vector<std::pair<unsigned, std::string>> runs;
    for (const std::string& line : lines(text)) {
        std::smatch match;
        EXPECT_TRUE(std::regex_match(line, match, format)) << "per-run line [" << line << "]";
        if (!match.empty()) runs.emplace_back(std::stoul(match[1]), match[2]);
    }
    return runs;
}

double highest(const std::vector<std::pair<unsigned, std::string>>& runs) {
    double best = -INFINITY;
    for (const auto& run : runs) best = std::max(best, std::atof(run.second.c_str()));
    return best;
}

// The best-bound file holds ten significant digits.
void expectBestBound(double expected, const std::string& text) {
    EXPECT_NEAR(expected, std::atof(text.c_str()), 1e-9 * std::fabs(expected)) << text;
}

class GroupedEstimationEndToEnd : public test_files::ScratchDirectory<::testing::Test> {
protected:
    GroupedEstimationEndToEnd() : ScratchDirectory("korvane-grouped-e2e") {}
    void SetUp() override {
        ScratchDirectory::SetUp();
        writeFile(at("conf.txt"), std::string("Model_Type\t1\nData_File\t") + KORVANE_TEST_DATA +
                                      "/sampson.txt\nData_Format\t0\nDelim\t1\n");
    }

    // Mode (0 or 3) into outputDir (made when absent); standard output and
    // error go to outputDir.stdout and outputDir.stderr.
    e2e::ProgramResult estimate(const std::string& mode, const std::string& outputDir,
                                const std::string& classes, const std::string& from,
                                const std::string& to, const std::string& conf = "conf.txt") {
        fs::create_directories(at(outputDir));
        e2e::ProgramCall call;
        call.executable = KORVANE_EXE;
        call.arguments = {mode, conf, outputDir, classes, from, to};
        call.workingDirectory = work;
        call.stdoutFile = outputDir + ".stdout";
        call.stderrFile = outputDir + ".stderr";
        return e2e::runProgram(call);
    }

    void expectSuccess(const e2e::ProgramResult& result, const std::string& outputDir) {
        EXPECT_TRUE(result.exited() && result.exitStatus == 0)
            << result.describe() << "\n"
            << readFile(at(outputDir + ".stdout")) << readFile(at(outputDir + ".stderr"));
    }
};

TEST_F(GroupedEstimationEndToEnd, PrintsOneLinePerRunAndWritesItsBound) {
    expectSuccess(estimate("3", "out", "2", "5", "9"), "out");
    static const std::regex runLine(
        "Run ([0-9]+): lower bound (-[0-9]+\\.[0-9]{10}) after [0-9]+ EM iterations, "
        "converged \\(start: [a-z ]+(, weight 0\\.[0-9]{4})?\\)");
    std::vector<std::pair<unsigned, std::string>> shown;
    for (const std::string& line : lines(readFile(at("out.stdout")))) {
        EXPECT_EQ(std::string::npos, line.find("EM Iteration")) << line;
        // The per-vertex model that loads the network is not the one fitted.
        EXPECT_EQ(std::string::npos, line.find("Creating NRMMExcessTrustModel")) << line;
        std::smatch match;
        if (std::regex_match(line, match, runLine))
            shown.emplace_back(std::stoul(match[1]), match[2]);
    }
    const auto written = perRunBounds(readFile(at("out/" + std::string(kPerRun))));
    EXPECT_EQ(written, shown) << readFile(at("out.stdout"));
    ASSERT_EQ(5u, written.size());
    EXPECT_EQ(5u, written.front().first);
    expectBestBound(highest(written), readFile(at("out/" + std::string(kBestBound))));
    // The best model holds one tau row of two classes per monk.
    const std::vector<std::string> model = lines(readFile(at("out/" + std::string(kBestModel))));
    ASSERT_EQ(12u + 18u, model.size());
    EXPECT_EQ("alpha:", model[0]);
    EXPECT_EQ("tau:", model[11]);
    for (size_t row = 12; row < model.size(); ++row)
        EXPECT_TRUE(std::regex_match(model[row], std::regex("[01]\\.[0-9]{10}\t[01]\\.[0-9]{10}")))
            << model[row];
}

// The monastery's 18 monks hold 10 distinct received-sign sums: a K above
// that is fitted, but told on standard error that some classes stay empty.
TEST_F(GroupedEstimationEndToEnd, AClassCountAboveTheSumsIsToldThatClassesStayEmpty) {
    struct Case {
        const char* classes;
        std::string warning;  // the line on standard error, or none
    };
    const Case cases[] = {
        {"10", ""},
        {"12",
         "korvane: warning: K = 12 classes over 10 distinct received-sign sums: every vertex of "
         "a sum gets its sum's row of class probabilities, so at most 10 classes can differ and "
         "at least 2 must stay empty or copy another; a K from 1 to 10 fits the network as "
         "well\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classes);
        const std::string dir = std::string("k") + c.classes;
        expectSuccess(estimate("3", dir, c.classes, "1", "2"), dir);
        const std::string errors = readFile(at(dir + ".stderr"));
        if (c.warning.empty())
            EXPECT_EQ(std::string::npos, errors.find("korvane: warning: K = ")) << errors;
        else
            EXPECT_NE(std::string::npos, errors.find(c.warning)) << errors;
    }
}

// Runs of both modes combine in one directory, whichever comes first: the
// per-run file holds every run and the best files the best of them all.
TEST_F(GroupedEstimationEndToEnd, CombinesWithModeZeroRunsInEitherOrder) {
    for (const bool modeZeroFirst : {true, false}) {
        SCOPED_TRACE(modeZeroFirst ? "mode 0 first" : "mode 3 first");
        const std::string dir = modeZeroFirst ? "zero-first" : "three-first";
        const std::vector<std::vector<std::string>> calls = {{"0", "1", "3"}, {"3", "11", "14"}};
        for (int c = 0; c < 2; ++c) {
            const std::vector<std::string>& call = calls[modeZeroFirst ? c : 1 - c];
            expectSuccess(estimate(call[0], dir, "2", call[1], call[2]), dir);
        }
        const auto runs = perRunBounds(readFile(at(dir + "/" + kPerRun)));
        ASSERT_EQ(7u, runs.size());
        expectBestBound(highest(runs), readFile(at(dir + "/" + kBestBound)));
        EXPECT_EQ(12u + 18u, lines(readFile(at(dir + "/" + kBestModel))).size());
    }
    // Converged runs reach at least what 30 iterations of mode 0 reach.
    const auto runs = perRunBounds(readFile(at(std::string("zero-first/") + kPerRun)));
    double bestOfModeZero = -INFINITY, worstOfModeThree = 0;
    for (const auto& run : runs) {
        const double bound = std::atof(run.second.c_str());
        if (run.first < 11)
            bestOfModeZero = std::max(bestOfModeZero, bound);
        else
            worstOfModeThree = std::min(worstOfModeThree, bound);
    }
    EXPECT_GE(worstOfModeThree, bestOfModeZero - 1e-6 * std::fabs(bestOfModeZero));
    // The summary reads the combined directory as one study.
    const e2e::ProgramResult summary =
        e2e::runProgram(KORVANE_SUMMARY_EXE, {"icl", "zero-first"}, work, "summary.txt");
    ASSERT_TRUE(summary.exited() && summary.exitStatus == 0) << summary.describe();
    EXPECT_NE(std::string::npos, readFile(at("summary.txt")).find("\n2\t30\t30\t18\t7\t"))
        << readFile(at("summary.txt"));
}

// A run number gives the same run, to every byte, whatever the range it is
// run in, the invocations the range is split over and KORVANE_THREADS; the
// seed of the start streams (Run_Seed) gives other starts.
TEST_F(GroupedEstimationEndToEnd, RunNumberReproducesItsRunInAnyRange) {
    const char* previous = std::getenv("KORVANE_THREADS");
    const std::string saved = previous == nullptr ? "" : previous;
    ::setenv("KORVANE_THREADS", "1", 1);
    expectSuccess(estimate("3", "first", "3", "1", "6"), "first");
    ::unsetenv("KORVANE_THREADS");
    expectSuccess(estimate("3", "second", "3", "1", "6"), "second");
    if (previous != nullptr) ::setenv("KORVANE_THREADS", saved.c_str(), 1);
    EXPECT_EQ(readFile(at("first.stdout")).substr(readFile(at("first.stdout")).find("Fitting")),
              readFile(at("second.stdout")).substr(readFile(at("second.stdout")).find("Fitting")));
    for (const char* name :
         {"modelICL_3_30_30.txt", "bestICL_3_30_30.txt", "bestModel_3_30_30.txt"})
        EXPECT_EQ(readFile(at(std::string("first/") + name)),
                  readFile(at(std::string("second/") + name)))
            << name;
    // The run lines of every run number, with their start weights.
    const auto runLines = [&](const std::string& name) {
        std::map<unsigned, std::string> all;
        for (const std::string& line : lines(readFile(at(name))))
            if (line.compare(0, 4, "Run ") == 0) all[std::stoul(line.substr(4))] = line;
        return all;
    };
    const std::map<unsigned, std::string> whole = runLines("first.stdout");
    ASSERT_EQ(6u, whole.size());
    // The same runs split over three invocations into one directory, and
    // inside a wider range.
    for (const auto& range :
         std::vector<std::pair<std::string, std::string>>{{"4", "6"}, {"1", "1"}, {"2", "3"}})
        expectSuccess(estimate("3", "split", "3", range.first, range.second), "split");
    expectSuccess(estimate("3", "wider", "3", "3", "9"), "wider");
    std::map<unsigned, std::string> fromSplit;
    for (const auto& runs : perRunBounds(readFile(at("split/modelICL_3_30_30.txt"))))
        fromSplit[runs.first] = runs.second;
    for (const auto& runs : perRunBounds(readFile(at("first/modelICL_3_30_30.txt"))))
        EXPECT_EQ(runs.second, fromSplit[runs.first]) << "run " << runs.first;
    // (The best model may be another run's with the same bound: on a tie
    // the model merged first stays.)
    EXPECT_EQ(readFile(at("first/bestICL_3_30_30.txt")), readFile(at("split/bestICL_3_30_30.txt")));
    const std::map<unsigned, std::string> wider = runLines("wider.stdout");
    for (unsigned run = 3; run <= 6; ++run) EXPECT_EQ(whole.at(run), wider.at(run));
    // Another seed draws other starts (their weights show on the run lines).
    writeFile(at("seeded.txt"), readFile(at("conf.txt")) + "Run_Seed\t2\n");
    expectSuccess(estimate("3", "seeded", "3", "1", "6", "seeded.txt"), "seeded");
    const std::map<unsigned, std::string> seeded = runLines("seeded.stdout");
    EXPECT_NE(whole.at(2).substr(whole.at(2).find("weight")),
              seeded.at(2).substr(seeded.at(2).find("weight")));
}

// On a network whose ties are all negative the likelihood has no finite
// maximum: runs whose parameters run off are recorded and reported, never
// taken as the best, and the job ends with status 1; the best is that of the
// runs that converged.
TEST_F(GroupedEstimationEndToEnd, RunsWhoseParametersRunOffAreNeverTheBest) {
    writeFile(at("negative.txt"), std::string("Model_Type\t1\nData_File\t") + KORVANE_TEST_DATA +
                                      "/all-negative-20.txt\nData_Format\t0\nDelim\t1\n");
    const e2e::ProgramResult result = estimate("3", "out", "2", "1", "6", "negative.txt");
    const std::string out = readFile(at("out.stdout"));
    const std::string errors = readFile(at("out.stderr"));
    ASSERT_TRUE(result.exited()) << result.describe();
    EXPECT_EQ(1, result.exitStatus) << out << errors;
    const auto runs = perRunBounds(readFile(at(std::string("out/") + kPerRun)));
    ASSERT_EQ(6u, runs.size());
    double bestConverged = -INFINITY;
    int diverged = 0;
    for (const std::string& line : lines(out)) {
        if (line.compare(0, 4, "Run ") != 0) continue;
        const double bound = std::atof(line.substr(line.find("lower bound ") + 12).c_str());
        if (line.find(", converged (") != std::string::npos)
            bestConverged = std::max(bestConverged, bound);
        if (line.find(", diverged (") == std::string::npos) continue;
        ++diverged;
        const std::string run = line.substr(4, line.find(':') - 4);
        EXPECT_NE(std::string::npos, errors.find("Run " + run + " ended with the lower bound "))
            << errors;
    }
    EXPECT_GT(diverged, 0) << out;
    ASSERT_GT(bestConverged, -INFINITY) << out;
    expectBestBound(bestConverged, readFile(at(std::string("out/") + kBestBound)));
    EXPECT_NE(std::string::npos, errors.find("where the bound is lost to rounding")) << errors;
}

struct Refusal {
    const char* name;
    std::vector<std::string> arguments;  // after the mode
    int status;
    const char* message;  // part of standard output or error
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.name;
}

class GroupedEstimationRefusal : public GroupedEstimationEndToEnd,
                                 public ::testing::WithParamInterface<Refusal> {};

TEST_P(GroupedEstimationRefusal, EndsWithItsStatusAndWritesNoResult) {
    const Refusal& c = GetParam();
    fs::create_directories(at("out"));
    e2e::ProgramCall call;
    call.executable = KORVANE_EXE;
    call.arguments = {"3"};
    call.arguments.insert(call.arguments.end(), c.arguments.begin(), c.arguments.end());
    call.workingDirectory = work;
    call.stdoutFile = "stdout.txt";
    call.stderrFile = "stderr.txt";
    const e2e::ProgramResult result = e2e::runProgram(call);
    const std::string said = readFile(at("stdout.txt")) + readFile(at("stderr.txt"));
    ASSERT_TRUE(result.exited()) << result.describe();
    EXPECT_EQ(c.status, result.exitStatus) << said;
    EXPECT_NE(std::string::npos, said.find(c.message)) << said;
    EXPECT_FALSE(fs::exists(at(std::string("out/") + kBestBound)));
    EXPECT_FALSE(fs::exists(at(std::string("out/") + kPerRun)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupedEstimationRefusal,
    ::testing::Values(
        Refusal{"MoreClassesThanVertices",
                {"conf.txt", "out", "19", "1", "2"},
                255,
                "The number of classes K must be from 1 to 18 (the number of vertices of the "
                "network), but is 19"},
        Refusal{"MissingConfiguration", {"none.txt", "out", "2", "1", "2"}, 255, "none.txt"},
        Refusal{"MissingOutputDirectory",
                {"conf.txt", "absent", "2", "1", "2"},
                1,
                "The output directory absent does not exist or is not writable"},
        Refusal{"EmptyRunRange",
                {"conf.txt", "out", "2", "5", "4"},
                0,
                "No EM run was asked for (empty run range); no best result is written"}),
    [](const ::testing::TestParamInfo<Refusal>& p) { return std::string(p.param.name); });

}  // namespace
