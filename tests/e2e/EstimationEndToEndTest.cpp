// End-to-end tests of the estimation modes (0 and 1) and of the dispatch:
// the built executable is run in a scratch directory on the 18-vertex
// network in tests/data/sampson.txt, and its exit status, standard output and
// result files are checked.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "e2e/RunProgram.h"

namespace {

namespace fs = std::filesystem;

const char* const kUsage =
    "Please enter another first parameter!!!\n"
    "0: Run the EM method to estimate parameters WITHOUT convergence details\n"
    "1: Run the EM method to estimate parameters WITH convergence details\n"
    "2: Run the bootstrap method to estimate standard errors\n"
    "3: Run the EM method over the distinct received-sign sums, every run to convergence\n";

const unsigned kVertices = 18;  // of tests/data/sampson.txt

using test_files::readFile;
using test_files::writeFile;

bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

ino_t inodeOf(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Lines of a text, split at newlines; a final newline does not start an
// empty last line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

std::set<std::string> listDirectory(const std::string& path) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(path, error))
        names.insert(entry.path().filename().string());
    return names;
}

std::string formatG10(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

bool hasLineStartingWith(const std::string& text, const std::string& prefix) {
    for (const std::string& line : splitLines(text))
        if (line.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The three result files of one estimation and its per-run table, named by
// their suffix, and the lock file of the directory, made by the first merge
// of a best run.
struct ResultNames {
    std::string perRun, bestBound, bestModel, runTable, lock;
    explicit ResultNames(const std::string& suffix)
        : perRun("modelICL_" + suffix + ".txt"),
          bestBound("bestICL_" + suffix + ".txt"),
          bestModel("bestModel_" + suffix + ".txt"),
          runTable("runs_" + suffix + ".tsv"),
          lock(".korvane.lock") {}
};

// One line of the per-run file: run number, tab, bound with ten decimals.
struct PerRunLine {
    unsigned run;
    std::string boundText;
    double bound;
};

// Parses the per-run file; every line must have the exact format.
std::vector<PerRunLine> parsePerRunFile(const std::string& text) {
    static const std::regex format("([0-9]+)\t(-?[0-9]+\\.[0-9]{10})");
    std::vector<PerRunLine> lines;
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "the per-run file must end with a newline";
    for (const std::string& line : splitLines(text)) {
        std::smatch match;
        if (!std::regex_match(line, match, format)) {
            ADD_FAILURE() << "malformed per-run line [" << line << "]";
            continue;
        }
        lines.push_back({static_cast<unsigned>(std::stoul(match[1])), match[2],
                         std::atof(match[2].str().c_str())});
    }
    return lines;
}

class EstimationEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        work = test_files::makeScratchDirectory("korvane-e2e");
        ASSERT_FALSE(work.empty());
        writeConf("conf.txt", "");
    }

    // A directory made unwritable by a test is made writable again first.
    void TearDown() override { test_files::removeLockedTree(work); }

    std::string at(const std::string& relative) const { return work + "/" + relative; }

    void makeDirectory(const std::string& relative) const {
        ASSERT_EQ(0, ::mkdir(at(relative).c_str(), 0755)) << relative;
    }

    // A configuration of the network with tab-separated ties; extra lines are
    // appended (later lines for a key win).
    void writeConf(const std::string& name, const std::string& extraLines) const {
        writeFile(at(name), std::string("Model_Type\t1\nData_File\t") + KORVANE_TEST_DATA +
                                "/sampson.txt\nData_Format\t0\nDelim\t1\n" + extraLines);
    }

    // Runs the program in the scratch directory; standard output goes to
    // stdoutName there. A run of these tests takes well under a second; the
    // limit only turns a hang into a failure.
    e2e::ProgramResult korvane(const std::vector<std::string>& arguments,
                               const std::string& stdoutName = "stdout.txt",
                               double timeoutSeconds = 60.0) const {
        return e2e::runProgram(KORVANE_EXE, arguments, work, stdoutName, timeoutSeconds);
    }

    // Runs `mode` with the configuration into outputDir (created when
    // absent), expecting success; standard output goes to outputDir.stdout.
    void estimateInto(const std::string& outputDir, const std::string& mode,
                      const std::string& classes, unsigned fromRun, unsigned toRun,
                      const std::string& conf = "conf.txt") const {
        if (!exists(at(outputDir))) makeDirectory(outputDir);
        const e2e::ProgramResult result = korvane(
            {mode, conf, outputDir, classes, std::to_string(fromRun), std::to_string(toRun)},
            outputDir + ".stdout");
        ASSERT_TRUE(result.exited() && result.exitStatus == 0)
            << "runs " << fromRun << ".." << toRun << " into " << outputDir << ": "
            << result.describe() << "\n"
            << readFile(at(outputDir + ".stdout"));
    }

    // Modes 0 and 1 into outputDir must fail early: status 1 and a message,
    // before the configuration is even read.
    void expectRejectedOutputDirectory(const std::string& outputDir) const {
        for (const char* mode : {"0", "1"}) {
            SCOPED_TRACE(std::string("mode ") + mode);
            const e2e::ProgramResult result = korvane({mode, "conf.txt", outputDir, "2", "1", "2"});
            EXPECT_TRUE(result.exited() && result.exitStatus == 1) << result.describe();
            const std::string out = readFile(at("stdout.txt"));
            EXPECT_TRUE(contains(
                out, "The output directory " + outputDir + " does not exist or is not writable\n"))
                << out;
            EXPECT_FALSE(hasLineStartingWith(out, "The configuration file is")) << out;
        }
    }

    std::string work;
};

// ---------------------------------------------------------------------------
// Dispatch

// What each refusal says on standard error is checked in
// CommandLineEndToEndTest.cpp.
TEST_F(EstimationEndToEnd, DispatchPrintsUsageForUnknownModesAndMissingArguments) {
    const std::vector<std::vector<std::string>> cases = {
        {"4", "a", "b", "c", "d", "e"},
        {"-1", "a", "b", "c", "d", "e"},
        {},
        {"7"},
        // A known mode with fewer than six arguments after the program name.
        {"0", "conf.txt", "out", "2", "1"},
        {"1", "conf.txt", "out", "2", "1"},
        {"2", "1", "2", "fitted.txt", "conf.txt"},
        {"3", "conf.txt", "out", "2", "1"},
        {"0"},
    };
    makeDirectory("out");
    for (const std::vector<std::string>& arguments : cases) {
        std::string shown;
        for (const std::string& a : arguments) shown += " [" + a + "]";
        const e2e::ProgramResult result = korvane(arguments);
        EXPECT_TRUE(result.exited() && result.exitStatus == 2)
            << shown << ": " << result.describe();
        EXPECT_EQ(std::string(kUsage), readFile(at("stdout.txt"))) << shown;
    }
    EXPECT_TRUE(listDirectory(at("out")).empty()) << "no case may estimate anything";
}

TEST_F(EstimationEndToEnd, ExtraArgumentsAreIgnored) {
    estimateInto("plain", "0", "2", 1, 2);

    makeDirectory("extra");
    const e2e::ProgramResult result =
        korvane({"0", "conf.txt", "extra", "2", "1", "2", "9", "more"}, "extra.stdout");
    ASSERT_TRUE(result.exited() && result.exitStatus == 0) << result.describe();

    const ResultNames names("2_30_30");
    for (const std::string& name : {names.perRun, names.bestBound, names.bestModel}) {
        ASSERT_TRUE(exists(at("plain/" + name))) << name;
        EXPECT_EQ(readFile(at("plain/" + name)), readFile(at("extra/" + name))) << name;
    }
}

// ---------------------------------------------------------------------------
// Result files of modes 0 and 1

struct ModeCase {
    const char* mode;
    const char* firstLine;
    bool detailed;
};

class EstimationModeEndToEnd : public EstimationEndToEnd,
                               public ::testing::WithParamInterface<ModeCase> {};

// Checks the best-model file layout for K classes and N vertices: labels,
// value counts, ten decimals, proportions and tau rows summing to one.
void expectModelFileLayout(const std::string& text, unsigned K, unsigned N) {
    ASSERT_FALSE(text.empty());
    EXPECT_NE('\n', text.back()) << "the best-model file ends without a newline";
    const std::vector<std::string> lines = splitLines(text);
    ASSERT_EQ(12 + N, lines.size());
    const std::map<size_t, std::string> labels = {
        {0, "alpha:"},       {2, "excessTrustTheta:"}, {4, "negDenTheta:"}, {6, "posDenTheta:"},
        {7, "negRecTheta:"}, {9, "posRecTheta:"},      {11, "tau:"}};
    for (const auto& label : labels) EXPECT_EQ(label.second, lines[label.first]);
    static const std::regex fixed10("-?[0-9]+\\.[0-9]{10}");
    auto values = [&](size_t index, size_t expected) {
        const std::vector<std::string> fields = splitTabs(lines[index]);
        EXPECT_EQ(expected, fields.size()) << "line " << index + 1 << ": " << lines[index];
        double sum = 0;
        for (const std::string& f : fields) {
            EXPECT_TRUE(std::regex_match(f, fixed10)) << "line " << index + 1 << ": [" << f << "]";
            sum += std::atof(f.c_str());
        }
        return sum;
    };
    EXPECT_NEAR(1.0, values(1, K), 1e-8) << "class proportions";
    values(3, K);
    values(5, 1);
    values(8, 1);
    values(10, 1);
    for (unsigned i = 0; i < N; ++i) EXPECT_NEAR(1.0, values(12 + i, K), 1e-6) << "tau row " << i;
}

TEST_P(EstimationModeEndToEnd, WritesThreeResultFilesNamedByCommandLineClassCount) {
    const ModeCase& mode = GetParam();
    // The configuration's class count is overridden by the command line.
    writeConf("conf.txt", "Num_Of_Clusters\t2\n");
    estimateInto("out", mode.mode, "3", 11, 13);
    const std::string out = readFile(at("out.stdout"));

    const std::vector<std::string> stdoutLines = splitLines(out);
    ASSERT_GE(stdoutLines.size(), 5u);
    EXPECT_EQ(mode.firstLine, stdoutLines[0]);
    EXPECT_EQ("confFile is conf.txt", stdoutLines[1]);
    EXPECT_EQ("outputDirectory is out", stdoutLines[2]);
    EXPECT_EQ("Number of classes is 3", stdoutLines[3]);

    const ResultNames names("3_30_30");
    EXPECT_EQ((std::set<std::string>{names.perRun, names.bestBound, names.bestModel, names.runTable,
                                     names.lock}),
              listDirectory(at("out")));

    // Per-run lines are numbered from the first run of the range, while the
    // console numbers the runs of this invocation from 0.
    const std::vector<PerRunLine> runs = parsePerRunFile(readFile(at("out/" + names.perRun)));
    ASSERT_EQ(3u, runs.size());
    double best = -HUGE_VAL;
    for (unsigned r = 0; r < 3; ++r) {
        EXPECT_EQ(11 + r, runs[r].run);
        best = std::max(best, runs[r].bound);
        static const std::regex console("Run ([0-9]+) achieved a LLH = (-?[0-9]+\\.[0-9]{20})");
        std::smatch match;
        std::string bound;
        for (const std::string& line : stdoutLines)
            if (std::regex_match(line, match, console) && match[1] == std::to_string(r))
                bound = match[2];
        ASSERT_FALSE(bound.empty()) << "no console line for run " << r;
        char rounded[64];
        std::snprintf(rounded, sizeof rounded, "%.10f", std::atof(bound.c_str()));
        EXPECT_EQ(rounded, runs[r].boundText) << "run " << r;
    }

    const std::string bestBound = readFile(at("out/" + names.bestBound));
    EXPECT_EQ(formatG10(best), bestBound) << "the best bound, with no newline after it";

    expectModelFileLayout(readFile(at("out/" + names.bestModel)), 3, kVertices);

    if (mode.detailed) {
        // One trace line per EM iteration: iteration, bound, tau change, K
        // excess-trust values and the three network-wide parameters.
        static const std::regex trace("[0-9]+(\t-?[0-9]+\\.[0-9]{20}){8}");
        std::vector<int> iterations;
        for (const std::string& line : stdoutLines)
            if (std::regex_match(line, trace)) iterations.push_back(std::atoi(line.c_str()));
        ASSERT_FALSE(iterations.empty());
        int runsSeen = 0;
        for (size_t i = 0; i < iterations.size(); ++i) {
            if (iterations[i] == 0) {
                ++runsSeen;
            } else {
                ASSERT_GT(i, 0u);
                EXPECT_EQ(iterations[i - 1] + 1, iterations[i]) << "trace line " << i;
            }
        }
        EXPECT_EQ(3, runsSeen);
        for (const std::string& line : stdoutLines) {
            if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) &&
                contains(line, "\t")) {
                EXPECT_TRUE(std::regex_match(line, trace)) << "malformed trace line " << line;
            }
        }
        EXPECT_FALSE(contains(out, "EM Iteration "));
    } else {
        EXPECT_TRUE(contains(out, "EM Iteration 0\n"));
        EXPECT_TRUE(contains(out, "E Step 0\n"));
    }
}

TEST_P(EstimationModeEndToEnd, SameRunRangeReproducesIdenticalFiles) {
    estimateInto("first", GetParam().mode, "2", 4, 6);
    // A trailing slash gives doubled slashes in the names, which must not
    // change anything.
    estimateInto("second/", GetParam().mode, "2", 4, 6);
    const ResultNames names("2_30_30");
    for (const std::string& name : {names.perRun, names.bestBound, names.bestModel}) {
        ASSERT_TRUE(exists(at("first/" + name))) << name;
        EXPECT_EQ(readFile(at("first/" + name)), readFile(at("second/" + name))) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EstimationModes, EstimationModeEndToEnd,
    ::testing::Values(
        ModeCase{"0", "Estimating a Signed Degree Model WITHOUT convergence details", false},
        ModeCase{"1", "Estimating a Signed Degree Model WITH convergence details", true}),
    [](const ::testing::TestParamInfo<ModeCase>& param) {
        return std::string(param.param.detailed ? "Detailed" : "Plain");
    });

// The best run of a range is kept while the later, lower runs go on, on one
// thread (one model fits every run) and on several: the best model file
// holds the final parameters of the best run, which mode 1 traces.
TEST_F(EstimationEndToEnd, BestRunIsKeptThroughLaterLowerRunsOnOneThreadAndOnSeveral) {
    const ResultNames names("2_30_30");
    for (const char* threads : {"1", "3"}) {
        SCOPED_TRACE(std::string("KORVANE_THREADS=") + threads);
        const e2e::ThreadLimit limit(threads);
        const std::string dir = std::string("threads") + threads;
        estimateInto(dir, "1", "2", 1, 6);
        const std::vector<PerRunLine> runs =
            parsePerRunFile(readFile(at(dir + "/" + names.perRun)));
        ASSERT_EQ(6u, runs.size());
        size_t best = 0;
        for (size_t r = 1; r < runs.size(); ++r)
            if (runs[r].bound > runs[best].bound) best = r;
        ASSERT_LT(best + 1, runs.size()) << "the best run must not be the last one";

        // The last trace line of each run: iteration, bound, tau change, the
        // two excess-trust values and the three network-wide parameters.
        std::vector<std::vector<double>> finalTrace;
        for (const std::string& line : splitLines(readFile(at(dir + ".stdout")))) {
            std::vector<double> fields;
            std::istringstream in(line);
            double value = 0;
            while (in >> value) fields.push_back(value);
            if (fields.size() != 8 || !in.eof()) continue;
            if (fields[0] == 0) finalTrace.emplace_back();
            ASSERT_FALSE(finalTrace.empty());
            finalTrace.back() = fields;
        }
        ASSERT_EQ(6u, finalTrace.size());
        const std::vector<std::string> model =
            splitLines(readFile(at(dir + "/" + names.bestModel)));
        ASSERT_GE(model.size(), 4u);
        char expected[128];
        std::snprintf(expected, sizeof expected, "%.10f\t%.10f", finalTrace[best][3],
                      finalTrace[best][4]);
        EXPECT_EQ("excessTrustTheta:", model[2]);
        EXPECT_EQ(expected, model[3]) << "run " << best << " is the best";
    }
}

// ---------------------------------------------------------------------------
// Merging with the best result stored by earlier invocations

TEST_F(EstimationEndToEnd, LaterInvocationReplacesBestFilesOnlyWithAHigherBound) {
    const ResultNames names("2_30_30");
    estimateInto("soloA", "0", "2", 1, 2);
    estimateInto("soloB", "0", "2", 3, 4);
    const double boundA = std::atof(readFile(at("soloA/" + names.bestBound)).c_str());
    const double boundB = std::atof(readFile(at("soloB/" + names.bestBound)).c_str());
    ASSERT_NE(boundA, boundB) << "the two run ranges must reach different bests";
    const bool aIsHigher = boundA > boundB;
    const std::string high = aIsHigher ? "soloA" : "soloB";
    const std::pair<unsigned, unsigned> highRange =
        aIsHigher ? std::make_pair(1u, 2u) : std::make_pair(3u, 4u);
    const std::pair<unsigned, unsigned> lowRange =
        aIsHigher ? std::make_pair(3u, 4u) : std::make_pair(1u, 2u);
    const std::string low = aIsHigher ? "soloB" : "soloA";

    // Lower best first, then the higher one: both best files are replaced.
    estimateInto("rising", "0", "2", lowRange.first, lowRange.second);
    estimateInto("rising", "0", "2", highRange.first, highRange.second);
    EXPECT_EQ(readFile(at(high + "/" + names.bestBound)),
              readFile(at("rising/" + names.bestBound)));
    EXPECT_EQ(readFile(at(high + "/" + names.bestModel)),
              readFile(at("rising/" + names.bestModel)));
    EXPECT_EQ(readFile(at(low + "/" + names.perRun)) + readFile(at(high + "/" + names.perRun)),
              readFile(at("rising/" + names.perRun)));

    // Higher best first, then the lower one: the best files stay as they
    // are, the lines accumulate.
    estimateInto("falling", "0", "2", highRange.first, highRange.second);
    const ino_t boundInode = inodeOf(at("falling/" + names.bestBound));
    const ino_t modelInode = inodeOf(at("falling/" + names.bestModel));
    estimateInto("falling", "0", "2", lowRange.first, lowRange.second);
    EXPECT_EQ(boundInode, inodeOf(at("falling/" + names.bestBound))) << "best-bound file rewritten";
    EXPECT_EQ(modelInode, inodeOf(at("falling/" + names.bestModel))) << "best-model file rewritten";
    EXPECT_EQ(readFile(at(high + "/" + names.bestBound)),
              readFile(at("falling/" + names.bestBound)));
    EXPECT_EQ(readFile(at(high + "/" + names.bestModel)),
              readFile(at("falling/" + names.bestModel)));
    EXPECT_EQ(readFile(at(high + "/" + names.perRun)) + readFile(at(low + "/" + names.perRun)),
              readFile(at("falling/" + names.perRun)));
    EXPECT_EQ((std::set<std::string>{names.perRun, names.bestBound, names.bestModel, names.runTable,
                                     names.lock}),
              listDirectory(at("falling")));
}

// Regression: the stored best is the bound rounded to ten significant digits,
// and the merge once compared the invocation's unrounded best with that
// rounded number. When the rounding went down, a later invocation whose best
// was equal, or lower but within the rounding, counted as higher and replaced
// both best files, leaving a best-model file of a lower bound.
//
// Runs that converge fully end at the same optimum up to the last bits (often
// with the class labels swapped), which gives such near-ties: single-run
// ranges are fitted alone, and the highest one and a lower one that beats the
// rounded text are then merged in that order.
TEST_F(EstimationEndToEnd, NearTiedLowerBestKeepsStoredBest) {
    writeConf("conf.txt", "Max_Num_Of_EM_Iterations\t3000\nParamPrecision\t1e-6\n");
    const ResultNames names("2_3000_30");
    static const std::regex console("Run 0 achieved a LLH = (-?[0-9]+\\.[0-9]{20})");
    std::vector<double> bounds;
    const unsigned kCandidates = 6;
    for (unsigned run = 1; run <= kCandidates; ++run) {
        const std::string dir = "single" + std::to_string(run);
        estimateInto(dir, "0", "2", run, run);
        double bound = -HUGE_VAL;
        std::smatch match;
        for (const std::string& line : splitLines(readFile(at(dir + ".stdout"))))
            if (std::regex_match(line, match, console))
                bound = std::strtod(match[1].str().c_str(), nullptr);
        ASSERT_TRUE(std::isfinite(bound)) << "no console bound for run " << run;
        bounds.push_back(bound);
    }
    const unsigned high =
        1 + static_cast<unsigned>(std::max_element(bounds.begin(), bounds.end()) - bounds.begin());
    const std::string highDir = "single" + std::to_string(high);
    const double storedHigh = std::atof(readFile(at(highDir + "/" + names.bestBound)).c_str());
    unsigned low = 0;
    for (unsigned run = 1; run <= kCandidates && low == 0; ++run) {
        const std::string dir = "single" + std::to_string(run);
        if (bounds[run - 1] < bounds[high - 1] && bounds[run - 1] > storedHigh &&
            readFile(at(dir + "/" + names.bestModel)) !=
                readFile(at(highDir + "/" + names.bestModel)))
            low = run;
    }
    ASSERT_NE(0u, low) << "no near-tied pair among the single runs; stored text of the best: "
                       << storedHigh;

    estimateInto("merged", "0", "2", high, high);
    estimateInto("merged", "0", "2", low, low);
    EXPECT_EQ(readFile(at(highDir + "/" + names.bestModel)),
              readFile(at("merged/" + names.bestModel)))
        << "run " << low << " (bound " << std::setprecision(17) << bounds[low - 1]
        << ") replaced the best model of run " << high << " (bound " << bounds[high - 1] << ")";

    // The same run range again reaches an equal best, which must replace
    // nothing either.
    estimateInto("repeated", "0", "2", high, high);
    const ino_t repeatedInode = inodeOf(at("repeated/" + names.bestModel));
    estimateInto("repeated", "0", "2", high, high);
    EXPECT_EQ(repeatedInode, inodeOf(at("repeated/" + names.bestModel)))
        << "an equal best rewrote the best-model file";
}

TEST_F(EstimationEndToEnd, StoredBestBoundIsReadInAnyNotationOrTreatedAsAbsent) {
    struct Case {
        const char* name;
        const char* stored;
        bool replaced;
        bool reportedUnreadable;
    };
    // Text that is not a number is refused (BestFilesTest).
    const std::vector<Case> cases = {
        {"empty", "", true, true},
        {"blank", " \n\t\n", true, true},
        {"lowExponent", "-1.5e+300", true, false},
        {"highExponent", "1e+300", false, false},
        {"highPlainWithNewline", "  12.5\n", false, false},
    };
    const ResultNames names("2_30_30");
    estimateInto("solo", "0", "2", 1, 2);
    const std::string placeholderModel = "a model written by an earlier invocation";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeDirectory(c.name);
        writeFile(at(std::string(c.name) + "/" + names.bestBound), c.stored);
        writeFile(at(std::string(c.name) + "/" + names.bestModel), placeholderModel);
        estimateInto(c.name, "0", "2", 1, 2);
        const std::string out = readFile(at(std::string(c.name) + ".stdout"));
        const std::string bound = readFile(at(std::string(c.name) + "/" + names.bestBound));
        const std::string model = readFile(at(std::string(c.name) + "/" + names.bestModel));
        if (c.replaced) {
            EXPECT_EQ(readFile(at("solo/" + names.bestBound)), bound);
            EXPECT_EQ(readFile(at("solo/" + names.bestModel)), model);
        } else {
            EXPECT_EQ(c.stored, bound);
            EXPECT_EQ(placeholderModel, model);
        }
        EXPECT_EQ(c.reportedUnreadable,
                  contains(out, "The file " + std::string(c.name) + "/" + names.bestBound +
                                    " holds no readable bound; it is treated as absent\n"))
            << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
        EXPECT_EQ(readFile(at("solo/" + names.perRun)),
                  readFile(at(std::string(c.name) + "/" + names.perRun)));
    }
}

// ---------------------------------------------------------------------------
// Several invocations finishing together into one output directory

TEST_F(EstimationEndToEnd, ConcurrentInvocationsKeepHighestBestAndEveryRunLine) {
    writeConf("conf.txt", "Max_Num_Of_EM_Iterations\t5\n");
    const ResultNames names("2_5_30");
    const unsigned kProcesses = 8;
    const unsigned kRunsEach = 3;
    const unsigned kRounds = 6;
    for (unsigned round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string shared = "shared" + std::to_string(round);
        makeDirectory(shared);
        std::vector<std::pair<unsigned, unsigned>> ranges;
        for (unsigned p = 0; p < kProcesses; ++p) {
            const unsigned from = 1 + 100 * round + kRunsEach * p;
            ranges.push_back({from, from + kRunsEach - 1});
        }

        std::vector<pid_t> pids;
        {
            e2e::StartGate gate;
            ASSERT_TRUE(gate.isValid());
            for (unsigned p = 0; p < kProcesses; ++p) {
                e2e::ProgramCall call;
                call.executable = KORVANE_EXE;
                call.arguments = {"0",
                                  "conf.txt",
                                  shared,
                                  "2",
                                  std::to_string(ranges[p].first),
                                  std::to_string(ranges[p].second)};
                call.workingDirectory = work;
                call.stdoutFile = shared + "." + std::to_string(p) + ".stdout";
                pids.push_back(e2e::startProgram(call, &gate));
            }
            gate.open();
        }
        for (unsigned p = 0; p < kProcesses; ++p) {
            const e2e::ProgramResult result = e2e::waitForProgram(pids[p], 60.0);
            EXPECT_TRUE(result.exited() && result.exitStatus == 0)
                << "process " << p << ": " << result.describe();
        }

        // What each run range writes when it runs alone.
        std::vector<std::string> soloLines;
        std::map<unsigned, unsigned> rangeOfRun;
        for (unsigned p = 0; p < kProcesses; ++p) {
            const std::string solo = shared + "-solo" + std::to_string(p);
            estimateInto(solo, "0", "2", ranges[p].first, ranges[p].second);
            for (const std::string& line : splitLines(readFile(at(solo + "/" + names.perRun))))
                soloLines.push_back(line);
            for (unsigned run = ranges[p].first; run <= ranges[p].second; ++run)
                rangeOfRun[run] = p;
        }

        EXPECT_EQ((std::set<std::string>{names.perRun, names.bestBound, names.bestModel,
                                         names.runTable, names.lock}),
                  listDirectory(at(shared)))
            << "no temporary file may be left behind";

        const std::string perRunText = readFile(at(shared + "/" + names.perRun));
        const std::vector<PerRunLine> runs = parsePerRunFile(perRunText);
        ASSERT_EQ(kProcesses * kRunsEach, runs.size());
        std::vector<std::string> sharedLines = splitLines(perRunText);
        std::sort(sharedLines.begin(), sharedLines.end());
        std::sort(soloLines.begin(), soloLines.end());
        EXPECT_EQ(soloLines, sharedLines) << "every run's line, intact, exactly once";

        double best = -HUGE_VAL;
        for (const PerRunLine& r : runs) best = std::max(best, r.bound);
        EXPECT_EQ(formatG10(best), readFile(at(shared + "/" + names.bestBound)));

        // The best-model file must be the one of a range that reached the
        // highest bound (several ranges can tie at the written precision).
        const std::string model = readFile(at(shared + "/" + names.bestModel));
        bool matchesWinner = false;
        for (const PerRunLine& r : runs) {
            if (r.bound != best) continue;
            const std::string solo = shared + "-solo" + std::to_string(rangeOfRun[r.run]);
            if (readFile(at(solo + "/" + names.bestModel)) == model) matchesWinner = true;
        }
        EXPECT_TRUE(matchesWinner) << "the best-model file belongs to no run with the best bound";
    }
}

// ---------------------------------------------------------------------------
// Seeds taken from the run range

TEST_F(EstimationEndToEnd, RunRangesAtGeneratorFixedPointsFinish) {
    // 0 is a fixed point of both halves of the generator's update; the two
    // large values are the other fixed points of the first and second half.
    const std::vector<std::string> runNumbers = {"0", "2422800383", "1179647999"};
    for (const std::string& run : runNumbers) {
        SCOPED_TRACE("runs " + run + ".." + run);
        const std::string dir = "at" + run;
        makeDirectory(dir);
        const e2e::ProgramResult result =
            korvane({"0", "conf.txt", dir, "2", run, run}, dir + ".stdout", 20.0);
        ASSERT_TRUE(result.exited() && result.exitStatus == 0) << result.describe();
        const std::vector<PerRunLine> runs =
            parsePerRunFile(readFile(at(dir + "/modelICL_2_30_30.txt")));
        ASSERT_EQ(1u, runs.size());
        EXPECT_EQ(std::to_string(runs[0].run), run);
        EXPECT_TRUE(std::isfinite(runs[0].bound));
        EXPECT_LT(runs[0].bound, 0.0);
    }
}

TEST_F(EstimationEndToEnd, RunsFromZeroStartDifferently) {
    estimateInto("out", "0", "2", 0, 2);
    const std::vector<PerRunLine> runs = parsePerRunFile(readFile(at("out/modelICL_2_30_30.txt")));
    ASSERT_EQ(3u, runs.size());
    std::set<std::string> bounds;
    for (const PerRunLine& r : runs) bounds.insert(r.boundText);
    EXPECT_EQ(3u, bounds.size()) << readFile(at("out/modelICL_2_30_30.txt"));
}

// ---------------------------------------------------------------------------
// Output that cannot be written

bool rootCanWriteAnyway(const std::string& directory) {
    const std::string probe = directory + "/.probe";
    std::FILE* file = std::fopen(probe.c_str(), "w");
    if (file == nullptr) return false;
    std::fclose(file);
    std::remove(probe.c_str());
    return true;
}

// Runs modes 0 and 1 into outputDir and expects the early failure: status 1
// and the message, before the configuration is even read.
TEST_F(EstimationEndToEnd, UnusableOutputDirectoryFailsBeforeConfiguration) {
    writeFile(at("plain.txt"), "not a directory");
    for (const char* outputDir : {"nowhere", "nowhere/out", "plain.txt"}) {
        SCOPED_TRACE(outputDir);
        expectRejectedOutputDirectory(outputDir);
    }
    EXPECT_EQ("not a directory", readFile(at("plain.txt")));
}

TEST_F(EstimationEndToEnd, UnwritableOutputDirectoryFailsBeforeConfiguration) {
    makeDirectory("locked");
    ASSERT_EQ(0, ::chmod(at("locked").c_str(), 0555));
    if (rootCanWriteAnyway(at("locked")))
        GTEST_SKIP() << "this user can write into a directory with mode 0555";
    expectRejectedOutputDirectory("locked");
    EXPECT_TRUE(listDirectory(at("locked")).empty());
}

TEST_F(EstimationEndToEnd, ResultFileThatCannotBeWrittenIsReportedAndOthersAreKept) {
    const ResultNames names("2_30_30");
    estimateInto("solo", "0", "2", 1, 2);
    struct Case {
        const char* name;
        std::string blocked;  // a directory stands where this file should be
        std::vector<std::string> expectedAsSolo;
        std::vector<std::string> expectedAbsent;
        int messages;        // how many times standard output reports the blocked file
        std::string report;  // what standard error says about it
    };
    const std::vector<Case> cases = {
        // A best bound must match a per-run line: runs without one are not
        // merged.
        {"perRun",
         names.perRun,
         {},
         {names.bestBound, names.bestModel},
         2,
         "could not be appended whole to perRun/" + names.perRun + " (Is a directory)"},
        // The model cannot take its place, so the bound does not either: a
        // bound without its model would stand for a model nobody can read.
        {"bestModel",
         names.bestModel,
         {names.perRun},
         {names.bestBound},
         0,
         " could not be renamed to bestModel/" + names.bestModel + " (Is a directory)"},
        {"bestBound",
         names.bestBound,
         {names.perRun},
         {names.bestModel},
         0,
         "The best bound file bestBound/" + names.bestBound + " cannot be read (Is a directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeDirectory(c.name);
        makeDirectory(std::string(c.name) + "/" + c.blocked);
        e2e::ProgramCall call;
        call.executable = KORVANE_EXE;
        call.arguments = {"0", "conf.txt", c.name, "2", "1", "2"};
        call.workingDirectory = work;
        call.stdoutFile = std::string(c.name) + ".stdout";
        call.stderrFile = std::string(c.name) + ".stderr";
        const e2e::ProgramResult result = e2e::runProgram(call);
        EXPECT_TRUE(result.exited() && result.exitStatus == 1) << result.describe();
        const std::string out = readFile(at(std::string(c.name) + ".stdout"));
        const std::string message =
            "Can not open the file " + std::string(c.name) + "/" + c.blocked + "\n";
        int count = 0;
        for (size_t pos = out.find(message); pos != std::string::npos;
             pos = out.find(message, pos + 1))
            ++count;
        EXPECT_EQ(c.messages, count) << "message [" << message << "]";
        const std::string errors = readFile(at(std::string(c.name) + ".stderr"));
        EXPECT_TRUE(contains(errors, c.report)) << errors;
        // The runs all took place.
        EXPECT_TRUE(contains(out, "Run 1 achieved a LLH = "));
        for (const std::string& name : c.expectedAsSolo)
            EXPECT_EQ(readFile(at("solo/" + name)), readFile(at(std::string(c.name) + "/" + name)))
                << name;
        for (const std::string& name : c.expectedAbsent)
            EXPECT_FALSE(exists(at(std::string(c.name) + "/" + name))) << name;
        std::set<std::string> leftovers = listDirectory(at(c.name));
        for (const std::string& name : leftovers)
            EXPECT_EQ(std::string::npos, name.find(".tmp")) << "temporary file left: " << name;
    }
}

// ---------------------------------------------------------------------------
// Input that cannot be estimated, and an empty run range

TEST_F(EstimationEndToEnd, UnusableInputStopsWithStatus255AndNoResultFile) {
    struct Case {
        const char* name;
        const char* conf;  // nullptr: no configuration file at all
        const char* classes;
        const char* message;
        bool configurationRead;
    };
    const std::string data = std::string(KORVANE_TEST_DATA) + "/sampson.txt";
    const std::string noModelType = "Data_File\t" + data + "\nData_Format\t0\nDelim\t1\n";
    const std::string otherModelType = "Model_Type\t2\n" + noModelType;
    const std::string noDataFormat = "Model_Type\t1\nData_File\t" + data + "\nDelim\t1\n";
    const std::string missingData =
        "Model_Type\t1\nData_File\tno-such-network.txt\nData_Format\t0\n";
    const std::vector<Case> cases = {
        {"no model type", noModelType.c_str(), "2",
         "Need to specify the model type. I am quitting now!\n", true},
        {"model type 2", otherModelType.c_str(), "2",
         "Need to specify the model type. I am quitting now!\n", true},
        {"no configuration file", nullptr, "2", "can not read the configuration file\n", true},
        {"no data format", noDataFormat.c_str(), "2", "No data available. I am quitting now!\n",
         true},
        {"unreadable data file", missingData.c_str(), "2",
         "Unable to open file no-such-network.txt\n", true},
    };
    makeDirectory("out");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(at("case.txt").c_str());
        if (c.conf != nullptr) writeFile(at("case.txt"), c.conf);
        const e2e::ProgramResult result = korvane({"0", "case.txt", "out", c.classes, "1", "2"});
        EXPECT_TRUE(result.exited() && result.exitStatus == 255) << result.describe();
        const std::string out = readFile(at("stdout.txt"));
        EXPECT_TRUE(contains(out, c.message)) << out;
        EXPECT_EQ(c.configurationRead, hasLineStartingWith(out, "The configuration file is"))
            << out;
        EXPECT_FALSE(contains(out, "Starting a EM run")) << out;
        EXPECT_TRUE(listDirectory(at("out")).empty());
    }
}

TEST_F(EstimationEndToEnd, EmptyRunRangeWritesNothingAndSucceeds) {
    for (const char* mode : {"0", "1"}) {
        SCOPED_TRACE(std::string("mode ") + mode);
        const std::string dir = std::string("out") + mode;
        makeDirectory(dir);
        const e2e::ProgramResult result = korvane({mode, "conf.txt", dir, "2", "5", "4"});
        EXPECT_TRUE(result.exited() && result.exitStatus == 0) << result.describe();
        const std::string out = readFile(at("stdout.txt"));
        EXPECT_TRUE(
            contains(out, "No EM run was asked for (empty run range); no best result is written\n"))
            << out;
        EXPECT_FALSE(contains(out, "Starting a EM run"));
        EXPECT_TRUE(listDirectory(at(dir)).empty());
    }
}

}  // namespace
