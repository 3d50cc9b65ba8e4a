// The library's simulations, bootstraps and goodness of fit against the
// programs: for the fit of the monastery, the samples, estimates and tables
// that `korvane 2` and korvane-summary write for the fitted model file of the
// same fit and the same Sampler_Seed, byte for byte, and the refusals.

#include <gtest/gtest.h>
#include <korvane/korvane.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "api/LibraryTestSupport.h"
#include "e2e/RunProgram.h"

namespace {

namespace fs = std::filesystem;
using namespace korvane::api;
using api_test::readAll;

// One fit, made once for the suite both in memory and by the programs, feeds every test. Each
// comparing test has a program write its files into a directory of its own, calls the library with
// the same sample count and this seed, and compares the two as text. Small formatters turn the
// library's structures into the layout the programs write, so a difference in order, precision or
// separators fails like a difference in value. The suite's set-up must come first, because the
// network, the fit and the fitted model file are shared by all tests and only read by them.
constexpr uint64_t kSeed = 5;

// One directory for the suite: the fit of the monastery by `korvane 3` and
// its fitted model file; every test adds its mode-2 runs beside them.
class ResamplingTest : public ::testing::Test {
protected:
    // Makes the same fit twice, by the library and by the program, from matching settings: 3
    // classes, 6 starts, seed 7. The two must be changed together, since later comparisons set
    // samples drawn from the in-memory fit against samples drawn from the program's file.
    static void SetUpTestSuite() {
        // The process number keeps suites running at the same time apart. A directory left under
        // the same number is cleared before use.
        work = new fs::path(fs::temp_directory_path() /
                            ("korvane-resampling-" + std::to_string(::getpid())));
        fs::remove_all(*work);
        fs::create_directories(*work / "fit");
        network = new Network(api_test::monastery());
        FitOptions options;
        options.classes = 3;
        options.starts = 6;
        options.seed = 7;
        fitted = new Fit(fit(*network, options));
        // The stream is a temporary that closes at the end of the statement, so the configuration
        // is fully on disk before the program starts.
        std::ofstream(*work / "net.conf") << api_test::monasteryConfiguration("Run_Seed\t7\n");
        const e2e::ProgramResult mode3 = e2e::runInDirectory(
            KORVANE_EXE, {"3", "net.conf", "fit", "3", "1", "6"}, work->string());
        ASSERT_TRUE(mode3.exited() && mode3.exitStatus == 0) << mode3.describe();
        // The summary turns the labelled best-model file into fitted.txt, which the mode-2 runs
        // and the bootstrap table take as input.
        const e2e::ProgramResult summary =
            e2e::runProgram(KORVANE_SUMMARY_EXE, {"fitted", "fit/bestModel_3_30_30.txt"},
                            work->string(), "fitted.txt");
        ASSERT_TRUE(summary.exited() && summary.exitStatus == 0) << summary.describe();
    }
    // The directory goes first, because its path is held by one of the objects deleted afterwards.
    static void TearDownTestSuite() {
        fs::remove_all(*work);
        delete fitted;
        delete network;
        delete work;
    }

    // `korvane 2 1 samples fitted.txt` with Sampler_Seed kSeed and the more
    // configuration lines, into the directory name; its standard output and
    // error in name.stdout and name.stderr.
    static void bootstrapProgram(const std::string& name, long samples, const std::string& more) {
        // The seed written here is the one the tests pass to the library; without that match the
        // samples could not agree.
        std::ofstream(*work / (name + ".conf")) << "Model_Type\t2\nSampler_Seed\t" << kSeed << "\n"
                                                << more;
        // The program does not make its output directory: with a missing one it ends with status
        // 1.
        fs::create_directories(*work / name);
        e2e::ProgramCall call;
        call.executable = KORVANE_EXE;
        call.arguments = {"2", "1", std::to_string(samples), "fitted.txt", name + ".conf", name};
        call.workingDirectory = work->string();
        call.stdoutFile = name + ".stdout";
        call.stderrFile = name + ".stderr";
        const e2e::ProgramResult run = e2e::runProgram(call, 120.0);
        // A failed assertion leaves only this helper, so the calling test goes on and then also
        // reports the files it cannot match.
        ASSERT_TRUE(run.exited() && run.exitStatus == 0) << run.describe();
    }

    // korvane-summary's standard output for the arguments.
    static std::string summaryOutput(const std::vector<std::string>& arguments) {
        e2e::ProgramCall call;
        call.executable = KORVANE_SUMMARY_EXE;
        call.arguments = arguments;
        call.workingDirectory = work->string();
        // Every call names the same output file, so the text is read back before another call can
        // replace it.
        call.stdoutFile = "summary.stdout";
        call.stderrFile = "summary.stderr";
        const e2e::ProgramResult run = e2e::runProgram(call);
        // An expectation rather than an assertion, because the assertion's bare return does not
        // compile in a function that returns a string.
        EXPECT_TRUE(run.exited() && run.exitStatus == 0) << run.describe();
        return readAll(*work / "summary.stdout");
    }

    static fs::path* work;
    static Network* network;
    static Fit* fitted;
};

fs::path* ResamplingTest::work = nullptr;
Network* ResamplingTest::network = nullptr;
Fit* ResamplingTest::fitted = nullptr;

// A sample as mode 2 writes it: Y_<s>.txt and Z_<s>.txt.
std::string networkFileOf(const Sample& sample, size_t N) {
    std::ostringstream text;
    // The vertex count comes from the caller, since the ties alone would not show vertices without
    // any.
    text << N << "\n";
    for (size_t t = 0; t < sample.signs.size(); ++t)
        text << sample.senders[t] << "\t" << sample.receivers[t] << "\t" << sample.signs[t] << "\n";
    return text.str();
}

// The first line holds the number of vertices and K, then one class per line: classes 0 and 2 with
// K = 3 give "2 3", "0", "2", the first line with a tab.
std::string membershipFileOf(const Sample& sample, uint32_t K) {
    std::ostringstream text;
    text << sample.classes.size() << "\t" << K << "\n";
    for (uint32_t k : sample.classes) text << k << "\n";
    return text.str();
}

// A refit's estimate as mode 2 writes parameters<s>.txt.
std::string parameterFileOf(const BootstrapSample& sample) {
    std::ostringstream text;
    // Ten significant digits without fixed notation: 0.5 stays "0.5" and a third becomes
    // "0.3333333333". The table of refits differs here, with ten decimals as in fixed10.
    text.precision(10);
    const auto line = [&](const std::vector<double>& values) {
        // The tab goes before each value but the first, so no line ends with one.
        for (size_t k = 0; k < values.size(); ++k) text << (k ? "\t" : "") << values[k];
        text << "\n";
    };
    text << sample.bound << "\t" << sample.icl << "\n";
    line(sample.alpha);
    line(sample.theta);
    text << sample.negDensity << "\n"
         << sample.negReciprocity << "\n"
         << sample.posReciprocity << "\n";
    return text.str();
}

TEST_F(ResamplingTest, SimulatedNetworksAreTheSamplesOfModeTwo) {
    const long samples = 4;
    bootstrapProgram("drawn", samples, "Refit_Samples\t0\n");
    // On one thread and on the cores: the samples do not depend on them.
    for (int threads : {1, 0}) {
        Work on;
        on.threads = threads;
        const Simulation simulation = simulate(*fitted, samples, kSeed, on);
        ASSERT_EQ(static_cast<size_t>(samples), simulation.samples.size());
        for (const Sample& sample : simulation.samples) {
            // The file is chosen by the sample's own index, not by its place in the vector, so the
            // numbering is checked too.
            const std::string s = std::to_string(sample.index);
            EXPECT_EQ(readAll(*work / "drawn" / "samples" / ("Y_" + s + ".txt")),
                      networkFileOf(sample, fitted->numOfVertices))
                << "sample " << s << ", threads " << threads;
            EXPECT_EQ(readAll(*work / "drawn" / "samples" / ("Z_" + s + ".txt")),
                      membershipFileOf(sample, fitted->classes))
                << "sample " << s << ", threads " << threads;
        }
    }
}

TEST_F(ResamplingTest, GoodnessOfFitIsTheTableOfTheSummary) {
    const long samples = 20;
    // The table is made from the drawn networks alone, so the run is not asked to refit them.
    bootstrapProgram("gof", samples, "Refit_Samples\t0\n");
    const GoodnessOfFit result = gof(*network, *fitted, samples, kSeed);
    EXPECT_EQ(summaryOutput({"gof", api_test::monasteryFile(), "gof/samples"}), result.tableText);
    // Stops the test before front() is called on an empty vector.
    ASSERT_FALSE(result.rows.empty());
    EXPECT_EQ(static_cast<unsigned long>(samples), result.rows.front().n);
}

TEST_F(ResamplingTest, BootstrapIsModeTwoAndItsTable) {
    const long samples = 8;
    struct Case {
        const char* name;
        BootstrapOptions options;
        int threads;
        const char* configuration;
    } cases[] = {
        {"boot0", {}, 0, ""},
        {"boot0", {}, 1, ""},  // the same on one thread
        // Over the received-sign sums: the classes come out reordered and
        // are aligned to the generating ones.
        {"boot3", {3, -1, 1000}, 0, "Randomized_Init\t3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(c.threads));
        // The second boot0 row finds the directory of the first and is compared with the same
        // files, so one program run serves both thread counts.
        if (!fs::exists(*work / c.name)) bootstrapProgram(c.name, samples, c.configuration);
        Work on;
        on.threads = c.threads;
        const Bootstrap result = bootstrap(*network, *fitted, samples, kSeed, c.options, on);
        ASSERT_EQ(static_cast<size_t>(samples), result.samples.size());
        const fs::path estimates = *work / c.name / "estimates";
        std::ifstream table(estimates / "refits.tsv");
        std::string line;
        std::getline(table, line);  // the header
        // The table is read in step with the samples, one row each, so its rows must come in the
        // order of the result.
        for (const BootstrapSample& sample : result.samples) {
            ASSERT_TRUE(sample.estimated) << "sample " << sample.index;
            EXPECT_EQ(readAll(estimates / ("parameters" + std::to_string(sample.index) + ".txt")),
                      parameterFileOf(sample))
                << "sample " << sample.index;
            ASSERT_TRUE(std::getline(table, line));
            std::istringstream row(line);
            std::vector<std::string> written;
            // An empty field between two tabs is kept as an empty string, so later columns hold
            // their positions. An empty field after a final tab would be dropped, and the count
            // below would then be 9.
            for (std::string field; std::getline(row, field, '\t');) written.push_back(field);
            ASSERT_EQ(10u, written.size()) << line;
            EXPECT_EQ(written[1], api_test::fixed10(sample.bound));
            EXPECT_EQ(written[2], std::to_string(sample.iterations));
            EXPECT_EQ(written[3], sample.ended);
            EXPECT_EQ(written[7], sample.marks);
            EXPECT_EQ(written[8], sample.classes);
        }
        EXPECT_EQ(summaryOutput({"bootstrap", "--fitted", "fitted.txt",
                                 (fs::path(c.name) / "estimates").string()}),
                  result.tableText);
        // Two rows per class and five more: 11 for the 3 classes here. The assertion also guards
        // front() below.
        ASSERT_EQ(2 * fitted->classes + 5, result.table.size());
        EXPECT_EQ("alpha[0]", result.table.front().parameter);
        EXPECT_EQ(static_cast<unsigned long>(samples), result.table.front().n);
    }
    // Refit 3 reorders the classes of some refit here, so the alignment is
    // exercised.
    const Bootstrap aligned = bootstrap(*network, *fitted, samples, kSeed, {3, -1, 1000});
    bool reordered = false;
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the word. One such sample is enough.
    for (const BootstrapSample& sample : aligned.samples)
        reordered = reordered || sample.classes.rfind("reordered:", 0) == 0;
    EXPECT_TRUE(reordered);
}

TEST_F(ResamplingTest, RefusesWhatModeTwoCannotDo) {
    // Two ties over vertices 0, 1 and 2: a network that differs from the fitted one in its vertex
    // count already.
    const int64_t from[] = {0, 1}, to[] = {1, 2};
    const double sign[] = {1, -1};
    const Network other = Network::fromIds(from, to, sign, 2);
    // The monastery without its last tie: its 18 vertices, one tie less.
    const api_test::Ties ties = api_test::monasteryTies();
    const Network lessOne =
        Network::fromIds(ties.from.data(), ties.to.data(), ties.value.data(), ties.from.size() - 1);
    BootstrapOptions randomStart;
    randomStart.refit = 2;
    // The changes are made to copies, because the fit is shared with the other tests.
    Fit unwhole = *fitted;
    // Leaves two theta values for three classes.
    unwhole.theta.pop_back();
    Fit skewed = *fitted;
    // Raises the sum of the proportions from 1 to about 1.5 while their number stays right, so the
    // fit is still whole and the refusal has to come from the values.
    skewed.alpha[0] += 0.5;
    // Set before any call starts, so the outcome does not depend on timing. The options hold only
    // its address, so it must outlive the calls below.
    const std::atomic<bool> stop{true};
    Work stopped;
    stopped.cancel = &stop;
    api_test::expectRefusals({
        {"no sample to simulate", [&] { simulate(*fitted, 0, kSeed); }, "at least 1"},
        {"no sample to bootstrap", [&] { bootstrap(*network, *fitted, 0, kSeed); }, "at least 1"},
        {"no sample for gof", [&] { gof(*network, *fitted, -3, kSeed); }, "at least 1"},
        {"seed out of range", [&] { simulate(*fitted, 1, uint64_t(1) << 31); }, "Sampler_Seed"},
        {"bootstrap of another network", [&] { bootstrap(other, *fitted, 2, kSeed); },
         "not of this one"},
        {"gof of another network", [&] { gof(other, *fitted, 2, kSeed); }, "not of this one"},
        {"gof of a network of as many vertices", [&] { gof(lessOne, *fitted, 2, kSeed); },
         "not of this one"},
        {"refit with a random start", [&] { bootstrap(*network, *fitted, 2, kSeed, randomStart); },
         "refit must be 0"},
        {"a fit without its parameters", [&] { simulate(unwhole, 1, kSeed); }, "not whole"},
        // The sampler's own refusal, with its message.
        {"proportions that do not sum to 1", [&] { simulate(skewed, 1, kSeed); },
         "should sum to 1"},
    });
    // Work asked to stop stops, on the refits' thread as on the drawing's.
    EXPECT_THROW(simulate(*fitted, 2, kSeed, stopped), Cancelled);
    // Sample count, seed and network are all valid in these calls, so the stop request is the only
    // reason left to end them.
    EXPECT_THROW(gof(*network, *fitted, 2, kSeed, stopped), Cancelled);
    EXPECT_THROW(bootstrap(*network, *fitted, 2, kSeed, {}, stopped), Cancelled);
    // The commas in the braces lie inside the call's parentheses, so the macro still takes the
    // call as one argument.
    EXPECT_THROW(bootstrap(*network, *fitted, 2, kSeed, {3, -1, 1000}, stopped), Cancelled);
}

}  // namespace
