/*
 * Runs the bootstrap sampler through its whole course in a scratch directory: reading a fitted
 * model and a configuration, drawing samples to files, refitting them and writing the estimates.
 * The fixtures build on one another: the base one writes the input files, one runs drawing and
 * refitting as a single job, and one draws samples up front for tests that spoil a file and refit.
 * The calls follow the order setParameters, configure, set_seed, generateSamples, estimateSample,
 * and each step works on what the earlier ones left in the sampler. Results are judged by the
 * files, the captured output and the flag for lost output.
 */
#include <Rmath.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "format/AtomicWrite.h"
#include "model/DegreeModel.h"
#include "DriverStop.h"
#include "var/SamplerTestSupport.h"
#include "var/signed/EfficientExcessTrustParametricBoostrapSampler.h"

namespace {

using sampler_test::fileExists;
using sampler_test::readFile;
using sampler_test::readLines;
using sampler_test::SamplerTest;
using sampler_test::writeFile;

// Opens the settings that configure fills.
class ProbeSampler : public korvane::EfficientExcessTrustParametricBoostrapSampler {
public:
    int eSteps() const { return maxNumOfESteps; }
    int emIterations() const { return maxNumOfEMIterations; }
    int emRuns() const { return numOfEMRuns; }
    double tauFloor() const { return minTau; }
    double alphaFloor() const { return minAlpha; }
    double piFloor() const { return minPi; }
    double tauPrecisionSetting() const { return tauPrecision; }
    double paramPrecisionSetting() const { return paramPrecision; }
    int init() const { return randomizedInit; }
    int type() const { return modelType; }
    const korvane::DegreeModel* refitModel() const { return model; }
    // The fixed-iteration refit of the loaded sample, from a random start,
    // on the sampler's own model; its bound.
    double refitAgain(const korvane::UnsignedIntVector& Z) {
        // The winning run goes into a local model that is dropped on return, so the sampler's own
        // model is what carries state from one call to the next.
        korvane::BootstrapNRMMExcessTrustModel best;
        double bound = 0, icl = 0;
        getBestEMRunWithFixedIterations(Z, &best, bound, icl);
        return bound;
    }
};

// Two classes of unequal size and a moderately dense network.
const char* const FITTED_MODEL = "8\n2\n0.25\t0.75\n-0.3\t0.6\n-0.8\n0.5\n0.9\n";

class SamplerFrameworkTest : public SamplerTest {
protected:
    // The text holds the number of vertices, the number of classes, a row of class proportions, a
    // row with one value per class and three single values. FITTED_MODEL thus has 8 vertices in 2
    // classes with proportions 0.25 and 0.75. A second call in the same test overwrites
    // fitted.txt.
    void loadModel(ProbeSampler& sampler, const char* text = FITTED_MODEL) {
        writeFile(path("fitted.txt"), text);
        sampler.setParameters(path("fitted.txt").c_str(), "\t");
    }
    // Values are split at tabs, so a key and its value must be separated by one. The file name is
    // fixed because the tests look for boot.txt in the messages.
    void configure(ProbeSampler& sampler, const std::string& text) {
        writeFile(path("boot.txt"), text);
        sampler.configure(path("boot.txt").c_str(), "\t");
    }
    // A failed mkdir marks the test as failed but still returns the path. The parent must exist
    // and the name must be new in this test. Several tests also use it to put a directory where a
    // file should go, which makes opening that file fail.
    std::string makeDirectory(const std::string& name) {
        const std::string made = path(name);
        EXPECT_EQ(0, mkdir(made.c_str(), 0777));
        return made;
    }
};

// Three lines are given, and Model_Type is the one whose value is expected to show in the settings
// below; the others must be at their defaults.
TEST_F(SamplerFrameworkTest, ConfigurationDefaultsAreTheSamplersOwn) {
    ProbeSampler sampler;
    // The blank-separated line has one token under the tab delimiter.
    configure(sampler, "Model_Type\t2\nMin_Tau 0.5\nNum_Of_Clusters\t7\n");
    EXPECT_EQ(korvane::BOOTSTRAP_NR_MM_EXCESS_TRUST_GRAPH, sampler.type());
    EXPECT_EQ(1, sampler.eSteps());
    EXPECT_EQ(1000, sampler.emIterations());
    EXPECT_EQ(1, sampler.emRuns());
    // The file says 0.5 for this setting, but on a line without a tab, so finding 1e-10 shows that
    // the line was passed over.
    EXPECT_EQ(1e-10, sampler.tauFloor());
    EXPECT_EQ(1e-6, sampler.alphaFloor());
    EXPECT_EQ(1e-10, sampler.piFloor());
    EXPECT_EQ(1e-6, sampler.tauPrecisionSetting());
    EXPECT_EQ(1e-6, sampler.paramPrecisionSetting());
    EXPECT_EQ(0, sampler.init());
    // The refit model exists once configure has accepted the model type, and it has already been
    // given the same floors as the sampler.
    ASSERT_NE(nullptr, sampler.refitModel());
    EXPECT_EQ(1e-10, sampler.refitModel()->getMinTau());
    EXPECT_EQ(1e-6, sampler.refitModel()->getMinAlpha());
}

// Covers a third token on a line, which is ignored, and a repeated key, where the later line wins:
// Max_Num_Of_E_Steps is 3 first and 4 at the end.
TEST_F(SamplerFrameworkTest, ConfigurationValuesReachTheSettingsAndTheModel) {
    ProbeSampler sampler;
    testing::internal::CaptureStdout();
    configure(sampler,
              "Randomized_Init\t2\nModel_Type\t2\textra\nMax_Num_Of_E_Steps\t3\n"
              "Max_Num_Of_EM_Iterations\t25\nMin_Tau\t1e-8\nMin_Alpha\t0.001\n"
              "Tau_Precision\t1e-4\nParamPrecision\t1e-5\nMax_Num_Of_E_Steps\t4\n");
    const std::string out = testing::internal::GetCapturedStdout();
    // The echo lists the keys in byte order, not in file order, with the values as they were
    // typed. Max_Num_Of_EM_Iterations comes before Max_Num_Of_E_Steps because 'M' sorts before
    // '_'. The repeated key appears once, with its last value.
    EXPECT_EQ("The configuration file is " + path("boot.txt") +
                  "\n(Max_Num_Of_EM_Iterations , 25)\n(Max_Num_Of_E_Steps , 4)\n"
                  "(Min_Alpha , 0.001)\n(Min_Tau , 1e-8)\n(Model_Type , 2)\n"
                  "(ParamPrecision , 1e-5)\n(Randomized_Init , 2)\n(Tau_Precision , 1e-4)\n",
              out);
    EXPECT_EQ(4, sampler.eSteps());
    EXPECT_EQ(25, sampler.emIterations());
    EXPECT_EQ(1e-8, sampler.tauFloor());
    EXPECT_EQ(0.001, sampler.alphaFloor());
    EXPECT_EQ(1e-4, sampler.tauPrecisionSetting());
    EXPECT_EQ(1e-5, sampler.paramPrecisionSetting());
    EXPECT_EQ(2, sampler.init());
    // The floors must arrive in the model as well as in the sampler, since the two keep separate
    // copies that could drift apart.
    EXPECT_EQ(1e-8, sampler.refitModel()->getMinTau());
    EXPECT_EQ(0.001, sampler.refitModel()->getMinAlpha());
}

struct RejectedConfigurationCase {
    const char* name;
    const char* text;  // nullptr: no file at all
    // A regular expression searched for in standard error, hence the escaped dot and the ".*" in
    // front of paths that differ from run to run.
    const char* message;
};

class RejectedConfigurationTest : public SamplerFrameworkTest,
                                  public testing::WithParamInterface<RejectedConfigurationCase> {};

TEST_P(RejectedConfigurationTest, StopsWithBadInputStatus) {
    const RejectedConfigurationCase& c = GetParam();
    const std::string file = path("boot.txt");
    // With a null text boot.txt is not created, so configure meets a path that does not exist.
    if (c.text != nullptr) writeFile(file, c.text);
    ProbeSampler sampler;
    // The statement runs in a child process, and the death test looks at its standard error alone.
    // Standard output is therefore sent there first, so that messages on either stream can match;
    // the parent's streams are untouched.
    EXPECT_EXIT(test_files::endLikeTheDriver([&] {
                    std::cout.rdbuf(std::cerr.rdbuf());
                    sampler.configure(file.c_str(), "\t");
                }),
                testing::ExitedWithCode(255), c.message);
}

// A missing model type, the type 1 and a word in place of a number end with the same message. For
// Randomized_Init a value too large and a negative one are tried, and the message must name the
// value found.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedConfigurationTest,
    testing::Values(
        RejectedConfigurationCase{
            "Unreadable", nullptr,
            "can not read the configuration file\nThe configuration file .*boot\\.txt cannot be "
            "read: No such file or directory\nModel type must be specified!!!"},
        RejectedConfigurationCase{"NoModelType", "Max_Num_Of_EM_Iterations\t5\n",
                                  "Model type must be specified!!!"},
        RejectedConfigurationCase{"EstimationModelType", "Model_Type\t1\n",
                                  "Model type must be specified!!!"},
        RejectedConfigurationCase{"TextModelType", "Model_Type\ttwo\n",
                                  "Model type must be specified!!!"},
        RejectedConfigurationCase{
            "InitFour", "Model_Type\t2\nRandomized_Init\t4\n",
            "Randomized_Init in the configuration file .*boot.txt must be 0.*but is 4"},
        RejectedConfigurationCase{"InitNegative", "Model_Type\t2\nRandomized_Init\t-1\n",
                                  "Randomized_Init .* but is -1"}),
    [](const testing::TestParamInfo<RejectedConfigurationCase>& caseInfo) {
        // The name becomes part of the test's name, where the framework accepts letters, digits
        // and underscores, so new cases need names of that form.
        return caseInfo.param.name;
    });

TEST_F(SamplerFrameworkTest, SampleFilesHaveTheirLayouts) {
    ProbeSampler sampler;
    loadModel(sampler);
    const std::string samples = makeDirectory("samples");
    // The draws come from the generator of the R math library, which is global state: it has to be
    // seeded after earlier tests have used it and before drawing starts.
    set_seed(3, 5);
    testing::internal::CaptureStdout();
    // Both ends of the range belong to it: 3 to 5 gives three samples, and the files numbered 2
    // and 6 must be absent at the end.
    sampler.generateSamples(3, 5, samples.c_str(), 10);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("Generating the sample 3\nGenerating the sample 4\nGenerating the sample 5\n", out);
    EXPECT_FALSE(sampler.hasLostOutput());

    // Rows of values end with a tab after the last one, and alpha.txt has no line break at all.
    // The comparison is exact, so a change in spacing fails here.
    EXPECT_EQ("0.25\t0.75\t", readFile(samples + "/alpha.txt"));
    EXPECT_EQ("0.25\t0.75\t\n-0.3\t0.6\t\n-0.8\n0.5\n0.9\n", readFile(samples + "/Theta.txt"));
    for (int s = 3; s <= 5; ++s) {
        const std::vector<std::string> z = readLines(samples + "/Z_" + std::to_string(s) + ".txt");
        // One header line with the vertices and classes, then one line for each of the 8 vertices.
        ASSERT_EQ(9u, z.size());
        EXPECT_EQ("8\t2", z[0]);
        for (size_t i = 1; i < z.size(); ++i) EXPECT_TRUE(z[i] == "0" || z[i] == "1") << z[i];
        const std::string y = readFile(samples + "/Y_" + std::to_string(s) + ".txt");
        // Searching backwards from position 0 can match at the start alone, so this asks whether
        // the file begins with the vertex count.
        EXPECT_EQ(0u, y.rfind("8\n", 0));
        EXPECT_EQ('\n', y.back());
        for (const std::string& line : readLines(samples + "/Y_" + std::to_string(s) + ".txt")) {
            if (line == "8") continue;
            // The shortest tie line is like "0\t1\t1", five characters. A tie has the value 1 or
            // -1; a pair without a tie gets no line, so a zero would fail here.
            EXPECT_TRUE(line.size() >= 5 && (line.substr(line.size() - 3) == "\t-1" ||
                                             line.substr(line.size() - 2) == "\t1"))
                << line;
        }
    }
    EXPECT_FALSE(fileExists(samples + "/Z_2.txt"));
    EXPECT_FALSE(fileExists(samples + "/Z_6.txt"));
}

TEST_F(SamplerFrameworkTest, EmptyRangeWritesOnlyTheParametersAndNoTieOnlyN) {
    ProbeSampler sampler;
    // All states but the empty one have weights below 1e-20.
    loadModel(sampler, "5\n1\n1\n-50\n-100\n0\n0\n");
    const std::string samples = makeDirectory("samples");
    set_seed(1, 1);
    // The first index lies above the last, so no sample is drawn, yet the two parameter files are
    // still written.
    sampler.generateSamples(4, 3, samples.c_str(), 10);
    EXPECT_TRUE(fileExists(samples + "/alpha.txt"));
    EXPECT_TRUE(fileExists(samples + "/Theta.txt"));
    EXPECT_FALSE(fileExists(samples + "/Z_3.txt"));
    EXPECT_FALSE(fileExists(samples + "/Z_4.txt"));

    testing::internal::CaptureStdout();
    // The form with a count numbers its samples from 0, so 2 gives samples 0 and 1, and it prints
    // a header line that the form with a range does not.
    sampler.generateSamples(2u, samples.c_str(), 10);
    EXPECT_EQ(
        "ParametricBoostrapSampler::generateSamples\nGenerating the sample 0\n"
        "Generating the sample 1\n",
        testing::internal::GetCapturedStdout());
    // A network without ties is a file with the vertex count alone. The membership file below
    // still lists all five vertices, each in class 0 because there is one class.
    EXPECT_EQ("5\n", readFile(samples + "/Y_0.txt"));
    EXPECT_EQ("5\t1\n0\n0\n0\n0\n0\n", readFile(samples + "/Z_1.txt"));
}

// Files that cannot be written are reported and marked as lost, and the
// draws go on as if they had been written.
TEST_F(SamplerFrameworkTest, UnwritableSamplesKeepTheStreamOfDraws) {
    // Draws samples 0 to 2 without trouble, as the measure for a second sampler that loses the
    // files of samples 0 and 1 and then writes sample 2.
    ProbeSampler reference;
    loadModel(reference);
    const std::string all = makeDirectory("all");
    set_seed(8, 9);
    reference.generateSamples(0, 2, all.c_str(), 10);
    EXPECT_FALSE(reference.hasLostOutput());

    ProbeSampler sampler;
    loadModel(sampler);
    const std::string missing = path("missing");
    set_seed(8, 9);
    testing::internal::CaptureStdout();
    sampler.generateSamples(0, 1, missing.c_str(), 10);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Can not open the file " + missing + "/alpha.txt\n"));
    EXPECT_NE(std::string::npos, out.find("Can not open the file " + missing + "/Theta.txt\n"));
    EXPECT_NE(std::string::npos, out.find("Can not open the file " + missing + "/Z_1.txt\n"));
    EXPECT_NE(std::string::npos, out.find("Can not open the file " + missing + "/Y_1.txt\n"));
    EXPECT_TRUE(sampler.hasLostOutput());

    const std::string last = makeDirectory("last");
    // The generator is not seeded again, so sample 2 starts from whatever state the lost samples
    // left. If a failed open had skipped draws, the files compared below would differ.
    sampler.generateSamples(2, 2, last.c_str(), 10);
    EXPECT_EQ(readFile(all + "/Y_2.txt"), readFile(last + "/Y_2.txt"));
    EXPECT_EQ(readFile(all + "/Z_2.txt"), readFile(last + "/Z_2.txt"));
}

// With more than one thread a sample's files are written while the next one
// is drawn; the messages, the files and the loss flag are those of one
// thread: each failure right after its sample's "Generating" line.
TEST_F(SamplerFrameworkTest, FilesWrittenAsideKeepTheOrderOfMessages) {
    const char* const previous = std::getenv("KORVANE_THREADS");
    // The value is copied because a later setenv or unsetenv may invalidate the pointer from
    // getenv. After this, previous serves just to tell a variable that was unset from one that was
    // empty.
    const std::string saved = previous != nullptr ? previous : "";
    std::string outputs[2];
    std::string samples[2];
    // Run 0 forces one thread and run 1 leaves the number to the default. The model, the seed and
    // the blocked files are the same in both, so any difference comes from the threads.
    for (int run = 0; run < 2; ++run) {
        if (run == 0)
            setenv("KORVANE_THREADS", "1", 1);
        else
            unsetenv("KORVANE_THREADS");
        samples[run] = makeDirectory("samples" + std::to_string(run));
        // Directories where two of the files should go: they cannot be opened.
        makeDirectory("samples" + std::to_string(run) + "/Z_3.txt");
        makeDirectory("samples" + std::to_string(run) + "/Y_4.txt");
        ProbeSampler sampler;
        // Samples of some size: small ones are written at once anyway.
        loadModel(sampler, "6000\n2\n0.6\t0.4\n-7\t-7.4\n-16\n6\n7\n");
        set_seed(6, 7);
        testing::internal::CaptureStdout();
        sampler.generateSamples(3, 5, samples[run].c_str(), 10);
        outputs[run] = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(sampler.hasLostOutput());
    }
    // The environment belongs to the whole process, so it is put back for the tests that follow.
    // The checks in the loop above do not return on failure, which lets control reach this point.
    if (previous != nullptr)
        setenv("KORVANE_THREADS", saved.c_str(), 1);
    else
        unsetenv("KORVANE_THREADS");
    // The paths in the messages differ between the runs, so each output is compared with its own
    // expected text instead of with the other.
    for (int run = 0; run < 2; ++run) {
        const std::string& directory = samples[run];
        EXPECT_EQ("Generating the sample 3\nCan not open the file " + directory +
                      "/Z_3.txt\nGenerating the sample 4\nCan not open the file " + directory +
                      "/Y_4.txt\nGenerating the sample 5\n",
                  outputs[run]);
    }
    // These are the files of samples 3 to 5 whose names were not blocked; Z_3.txt and Y_4.txt are
    // directories.
    for (const char* file : {"/Y_3.txt", "/Z_4.txt", "/Y_5.txt", "/Z_5.txt"})
        EXPECT_EQ(readFile(samples[0] + file), readFile(samples[1] + file)) << file;
    // Guards the premise of the test: if the samples became small, they would be written at once
    // and the test would pass without trying what it is for.
    EXPECT_GT(readLines(samples[1] + "/Y_5.txt").size(), 8192u);
}

// Draws and refits samples 1-4 of a model of some size as the program does,
// with the given number of threads for the refits, and returns standard
// output. Y_3 cannot be written (its sample is not estimated) and, in the
// estimate directory that beforeEstimates makes, neither can parameters2.
struct BootstrapRun {
    // Standard output with the run's name replaced by "run", so that outputs of different runs can
    // be compared directly.
    std::string output;
    // What bootstrapSamples returned: false when the callback reported that the estimates cannot
    // be stored.
    bool estimated = false;
    bool lost = false;
};

class BootstrapSamplesTest : public SamplerFrameworkTest {
protected:
    // stream: the Sampler_Stream setting; with 1 (one generator) the refits
    // begin beside the drawing, with 0 (per-sample streams) the samples are
    // drawn side by side.
    BootstrapRun run(const std::string& name, int threads, bool estimatesUsable,
                     const char* stream) {
        // The name keeps the directories of several runs in one test apart, so it must differ from
        // call to call.
        const std::string samples = makeDirectory(name + "-samples");
        makeDirectory(name + "-samples/Y_3.txt");
        // Only the path is formed here. The directory is made in the callback below, so refits
        // that start early have nowhere to write until drawing is over.
        const std::string estimates = path(name + "-estimates");
        ProbeSampler sampler;
        loadModel(sampler, "6000\n2\n0.6\t0.4\n-7\t-7.4\n-16\n6\n7\n");
        configure(sampler,
                  std::string("Model_Type\t2\nMax_Num_Of_EM_Iterations\t3\nSampler_Stream\t") +
                      stream + "\n");
        sampler.setThreadBudget(threads);
        set_seed(3, 9);
        BootstrapRun result;
        testing::internal::CaptureStdout();
        // The callback marks the change from drawing to estimating. It makes the estimate
        // directory, blocks parameters2.txt with a directory, and its result decides whether
        // estimating goes ahead. It makes the directory even when it returns false, so absent
        // estimates then cannot be due to a missing directory.
        result.estimated = sampler.bootstrapSamples(1, 4, samples, estimates, 10, true, [&] {
            std::cout << "Estimating samples!" << std::endl;
            makeDirectory(name + "-estimates");
            makeDirectory(name + "-estimates/parameters2.txt");
            return estimatesUsable;
        });
        // Paths are named after the run; the rest must not differ.
        result.output = testing::internal::GetCapturedStdout();
        // The search includes the dash but the replacement covers the name alone:
        // "sequential0-samples" becomes "run-samples". The loop ends because "run-" no longer
        // matches the name being searched for.
        for (size_t at; (at = result.output.find(name + "-")) != std::string::npos;)
            result.output.replace(at, name.size(), "run");
        result.lost = sampler.hasLostOutput();
        return result;
    }
    // The files of a run, job times by their first column only.
    std::vector<std::string> files(const std::string& name) {
        // Three entries for each sample s, in the order memberships, network, parameters, so the
        // parameters of s are at 3 * (s - 1) + 2. The job list comes last, at index 12.
        std::vector<std::string> contents;
        for (int s = 1; s <= 4; ++s) {
            const std::string index = std::to_string(s);
            contents.push_back(readFile(path(name + "-samples/Z_" + index + ".txt")));
            contents.push_back(readFile(path(name + "-samples/Y_" + index + ".txt")));
            contents.push_back(readFile(path(name + "-estimates/parameters" + index + ".txt")));
        }
        // The times differ from run to run, so the sample indices are kept alone; their order
        // still has to agree.
        std::string jobs;
        for (const std::string& line : readLines(path(name + "-estimates/JobTimes.txt")))
            jobs += line.substr(0, line.find('\t')) + "\n";
        contents.push_back(jobs);
        return contents;
    }
};

// Refits that begin while later samples are still drawn give the messages,
// files and loss flag of drawing everything first and refitting afterwards.
TEST_F(BootstrapSamplesTest, RefitsBesideTheDrawingChangeNothing) {
    for (const char* stream : {"0", "1"}) {
        SCOPED_TRACE(std::string("Sampler_Stream ") + stream);
        // One thread gives the sequence that serves as the reference; the run with six threads
        // must match it in everything but timing.
        const BootstrapRun oneByOne = run(std::string("sequential") + stream, 1, true, stream);
        const BootstrapRun besideDrawing = run(std::string("pipelined") + stream, 6, true, stream);
        EXPECT_TRUE(oneByOne.estimated);
        EXPECT_TRUE(besideDrawing.estimated);
        EXPECT_TRUE(oneByOne.lost);
        EXPECT_TRUE(besideDrawing.lost);
        // Makes sure that the outputs compared next contain failure messages, whose place among
        // the other lines is the hardest thing to keep.
        ASSERT_NE(std::string::npos, oneByOne.output.find("Can not open the file"));
        EXPECT_TRUE(oneByOne.output == besideDrawing.output) << besideDrawing.output;
        const std::vector<std::string> expected = files(std::string("sequential") + stream);
        const std::vector<std::string> actual = files(std::string("pipelined") + stream);
        ASSERT_EQ(expected.size(), actual.size());
        // Compared whole, not shown: a difference would print megabytes.
        for (size_t f = 0; f < expected.size(); ++f)
            EXPECT_TRUE(expected[f] == actual[f]) << "file " << f << " of the list differs";
        // Sample 2 is estimated without its parameter file, 3 has no network.
        EXPECT_EQ("1\n2\n4\n", expected.back());
        // Index 5 is the parameter file of sample 2, blocked by a directory. Index 11, below, is
        // that of sample 4 and shows that the work went on after both failures.
        EXPECT_TRUE(expected[3 + 2].empty());
        EXPECT_FALSE(expected[3 * 3 + 2].empty());
    }
}

// Without an estimate directory nothing is estimated, even by the refits
// that began early.
TEST_F(BootstrapSamplesTest, NoEstimateDirectoryLeavesNoEstimate) {
    for (const char* stream : {"0", "1"}) {
        SCOPED_TRACE(std::string("Sampler_Stream ") + stream);
        const std::string pipelined = std::string("pipelined") + stream;
        const BootstrapRun oneByOne = run(std::string("sequential") + stream, 1, false, stream);
        const BootstrapRun besideDrawing = run(pipelined, 6, false, stream);
        EXPECT_FALSE(besideDrawing.estimated);
        EXPECT_EQ(oneByOne.output, besideDrawing.output);
        // The announcement takes 20 characters, so its last occurrence must begin 20 before the
        // end: nothing may be printed after it, not even by a refit that had already started.
        EXPECT_EQ(besideDrawing.output.size() - std::string("Estimating samples!\n").size(),
                  besideDrawing.output.rfind("Estimating samples!\n"));
        // Sample 2 is left out because the callback itself puts a directory under that name.
        for (const char* s : {"1", "3", "4"})
            EXPECT_FALSE(fileExists(path(pipelined + "-estimates/parameters" + s + ".txt")));
        EXPECT_FALSE(fileExists(path(pipelined + "-estimates/JobTimes.txt")));
    }
}

// Samples written and refitted by a sampler set up as the program does.
class EstimateSampleTest : public SamplerFrameworkTest {
protected:
    void SetUp() override {
        // An override replaces the inherited SetUp, so it has to be called, and before anything
        // here uses the fixture's paths.
        SamplerFrameworkTest::SetUp();
        loadModel(sampler);
        configure(sampler, "Model_Type\t2\nMax_Num_Of_EM_Iterations\t3\n");
        samples = makeDirectory("samples");
        estimates = makeDirectory("estimates");
        set_seed(1, 4);
        testing::internal::CaptureStdout();
        sampler.generateSamples(0, 4, samples.c_str(), 10);
        testing::internal::GetCapturedStdout();
        // A fatal failure in SetUp keeps the test body from running, so no test works on samples
        // that were not fully written.
        ASSERT_FALSE(sampler.hasLostOutput());
    }
    // Captures standard output itself, and the framework allows one such capture at a time, so a
    // caller must not have one open. Standard error can be captured around it.
    std::string estimate(unsigned s, bool isIterationFixed = true) {
        testing::internal::CaptureStdout();
        sampler.estimateSample(s, samples, estimates, 10, isIterationFixed);
        return testing::internal::GetCapturedStdout();
    }
    // Gives the path of the file, not its contents.
    std::string parameters(unsigned s) const {
        return estimates + "/parameters" + std::to_string(s) + ".txt";
    }
    std::string zFile(unsigned s) const { return samples + "/Z_" + std::to_string(s) + ".txt"; }

    // The same sampler draws in SetUp and refits in the test, so a sample estimated earlier in a
    // test is still loaded when the next one begins.
    ProbeSampler sampler;
    std::string samples;
    std::string estimates;
};

TEST_F(EstimateSampleTest, RangeWritesParameterFilesAndJobTimes) {
    testing::internal::CaptureStdout();
    sampler.estimateSamples(2, 4, samples, estimates, 10, true);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(sampler.hasLostOutput());
    EXPECT_NE(std::string::npos, out.find("Z file is " + zFile(2) + "\n"));
    EXPECT_NE(std::string::npos, out.find("ParametricBoostrapSampler::runEMWithFixedIterations\n"));
    EXPECT_EQ(std::string::npos, out.find("Break"));
    // Standard output stays in fixed notation with 20 digits.
    EXPECT_TRUE(std::cout.flags() & std::ios::fixed);
    EXPECT_EQ(20, std::cout.precision());

    for (unsigned s = 2; s <= 4; ++s) {
        const std::vector<std::string> lines = readLines(parameters(s));
        ASSERT_EQ(6u, lines.size()) << parameters(s);
        // One tab means two values, one per class, without the closing tab that alpha.txt has.
        EXPECT_EQ(1, std::count(lines[0].begin(), lines[0].end(), '\t')) << lines[0];
        EXPECT_EQ(1, std::count(lines[1].begin(), lines[1].end(), '\t')) << lines[1];
    }
    EXPECT_FALSE(fileExists(parameters(1)));
    const std::vector<std::string> times = readLines(estimates + "/JobTimes.txt");
    // One line for each sample estimated, in the order of the indices, so sample s is at position
    // s - 2.
    ASSERT_EQ(3u, times.size());
    for (unsigned s = 2; s <= 4; ++s) {
        const std::string& line = times[s - 2];
        // The first six characters are a one-digit index, a tab and "0:0:", which holds as long as
        // a refit of this small model stays under a minute.
        EXPECT_EQ(std::to_string(s) + "\t0:0:", line.substr(0, 6)) << line;
        EXPECT_EQ(24u, line.size() - line.rfind('\t') - 1) << line;
    }
}

// A refit hands its rows of tau to its estimate; the refit model's next
// random start, even one not preceded by a new sample, sets them up again.
TEST_F(EstimateSampleTest, RandomStartAfterAnEstimateHasItsRows) {
    // A sampler of its own is needed because the fixture's was configured without Randomized_Init.
    // It reads the sample files that the fixture's sampler wrote.
    ProbeSampler random;
    loadModel(random);
    configure(random, "Model_Type\t2\nMax_Num_Of_EM_Iterations\t3\nRandomized_Init\t2\n");
    testing::internal::CaptureStdout();
    random.estimateSample(0, samples, estimates, 10, true);
    const korvane::UnsignedIntVector Z(8, 0);
    // This start follows directly on an estimate that took the rows away; the second one follows
    // another refit. Both must find rows of the right size.
    const double first = random.refitAgain(Z);
    const double second = random.refitAgain(Z);
    testing::internal::GetCapturedStdout();
    // Random starts may end at different bounds, so the two are not compared; a bound that is
    // infinite or not a number is what fails.
    EXPECT_TRUE(std::isfinite(first));
    EXPECT_TRUE(std::isfinite(second));
}

TEST_F(EstimateSampleTest, ConvergenceRunUsesItsOwnHeaders) {
    const std::string out = estimate(0, false);
    // The two headers are searched for as one string, so they must follow each other directly.
    EXPECT_NE(std::string::npos, out.find("ParametricBoostrapSampler::getBestEMRun\n"
                                          "ParametricBoostrapSampler::runEM\n"));
    EXPECT_NE(std::string::npos, out.find("Initial Lower Bound = -"));
    EXPECT_NE(std::string::npos, out.find("Starting a EM run\n"));
    EXPECT_TRUE(fileExists(parameters(0)));
}

TEST_F(EstimateSampleTest, MissingNetworkFileSkipsTheSample) {
    // Sample 0 is estimated first so that the model holds a valid network when the file of sample
    // 1 turns out to be missing.
    estimate(0);
    ASSERT_TRUE(fileExists(parameters(0)));
    ASSERT_EQ(0, std::remove((samples + "/Y_1.txt").c_str()));

    const std::string out = estimate(1);
    EXPECT_NE(std::string::npos, out.find("Unable to open file " + samples + "/Y_1.txt"));
    EXPECT_NE(std::string::npos, out.find("sample 1 is not estimated"));
    // The previous sample's data must not be refitted under this index.
    EXPECT_EQ(std::string::npos, out.find("Starting a EM run"));
    EXPECT_FALSE(fileExists(parameters(1)));
    EXPECT_TRUE(sampler.hasLostOutput());
    // The one line is that of sample 0: a skipped sample gets no job time.
    EXPECT_EQ(1u, readLines(estimates + "/JobTimes.txt").size());

    // The next sample is estimated as usual.
    estimate(2);
    EXPECT_TRUE(fileExists(parameters(2)));
}

struct BadMembershipCase {
    const char* name;
    const char* text;
    const char* message;  // part of the output
};

class BadMembershipTest : public EstimateSampleTest,
                          public testing::WithParamInterface<BadMembershipCase> {};

// A membership file that does not fit the network or the classes is refused
// before any start indexes with it; the sample gets no estimate.
TEST_P(BadMembershipTest, RejectsTheSampleWithoutEstimate) {
    const BadMembershipCase& c = GetParam();
    // Replaces the membership file written in SetUp and leaves the network of sample 3 intact, so
    // the refusal can come from the memberships alone.
    writeFile(zFile(3), c.text);
    const std::string out = estimate(3);
    EXPECT_NE(std::string::npos, out.find("The membership file " + zFile(3))) << out;
    EXPECT_NE(std::string::npos, out.find(c.message)) << out;
    EXPECT_NE(std::string::npos, out.find("sample 3 is not estimated")) << out;
    EXPECT_EQ(std::string::npos, out.find("Starting a EM run"));
    EXPECT_FALSE(fileExists(parameters(3)));
    EXPECT_TRUE(sampler.hasLostOutput());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadMembershipTest,
    testing::Values(
        BadMembershipCase{"ClassEqualToK", "8\t2\n0\n0\n2\n1\n1\n1\n1\n1\n",
                          "holds \"2\" on line 4, but a class must be a number from 0 to 1"},
        BadMembershipCase{"HugeClass", "8\t2\n0\n99999999999\n0\n1\n1\n1\n1\n1\n",
                          "on line 3, but a class must be"},
        BadMembershipCase{"NegativeClass", "8\t2\n0\n0\n0\n0\n0\n0\n0\n-1\n", "on line 9"},
        BadMembershipCase{"FewerVertices", "7\t2\n0\n0\n1\n1\n1\n1\n1\n",
                          "should declare 8 vertices on its first line"},
        BadMembershipCase{"EmptyFile", "", "should declare 8 vertices"}),
    [](const testing::TestParamInfo<BadMembershipCase>& caseInfo) { return caseInfo.param.name; });

TEST_F(EstimateSampleTest, ShortOrMissingMembershipFileStillEstimates) {
    // The header rightly declares 8 vertices but 7 classes follow. That brings a warning, whereas
    // a wrong count in the header refuses the sample.
    writeFile(zFile(1), "8\t2\n0\n0\n1\n1\n1\n1\n1\n");
    const std::string shortOut = estimate(1);
    EXPECT_NE(std::string::npos, shortOut.find("There are some missing membership values!!!\n"));
    EXPECT_TRUE(fileExists(parameters(1)));

    // A membership file that is absent is reported and the refit goes on, unlike one that is
    // present but empty.
    ASSERT_EQ(0, std::remove(zFile(2).c_str()));
    const std::string missingOut = estimate(2);
    EXPECT_NE(std::string::npos, missingOut.find("Can not open the file " + zFile(2) + "\n"));
    EXPECT_TRUE(fileExists(parameters(2)));
    // Neither case counts as lost output, since both estimates were written.
    EXPECT_FALSE(sampler.hasLostOutput());
}

TEST_F(EstimateSampleTest, UnwritableEstimatesAreReportedAndMarkedLost) {
    const std::string missing = path("no-such-directory");
    testing::internal::CaptureStdout();
    // The parameter file and the job times fail separately, and each is reported: the first
    // failure does not end the work on the sample.
    sampler.estimateSample(0, samples, missing, 10, true);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos,
              out.find("Can not open the file " + missing + "/parameters0.txt\n"));
    EXPECT_NE(std::string::npos, out.find("Can not open the file " + missing + "/JobTimes.txt\n"));
    EXPECT_TRUE(sampler.hasLostOutput());
}

// An estimate is written whole under a temporary name and renamed into
// place: at no step of the writing is a part of it under its name, and a step
// that fails (a full disk, a rename refused) leaves the file as it was, says
// so on standard output as before and with the reason on standard error, and
// leaves no temporary file.
TEST_F(EstimateSampleTest, EstimatesAppearWholeOrNotAtAll) {
    using korvane::ResultFileStep;
    // Writes the estimate that the failing attempts below must leave untouched; it has to have
    // contents for the comparisons to mean anything.
    estimate(1);
    const std::string before = readFile(parameters(1));
    ASSERT_FALSE(before.empty());
    struct StepCase {
        ResultFileStep step;
        const char* standardOutput;
    };
    // A failure while writing or flushing the temporary file is reported as a failed write, one
    // while renaming as a failed open.
    const StepCase cases[] = {
        {ResultFileStep::WriteTemporary, "Can not write the file "},
        {ResultFileStep::SyncTemporary, "Can not write the file "},
        {ResultFileStep::Rename, "Can not open the file "},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        std::vector<ResultFileStep> seen;
        // The hook is called before a step is carried out, and returning false makes that step
        // fail. Other files written during the estimate, such as the job times, are let through.
        // The lambda holds references to seen and c, so it must be removed before they go out of
        // scope.
        korvane::setResultFileHook([&](ResultFileStep step, const std::string& path) {
            if (path.find("/parameters1.txt") == std::string::npos) return true;
            seen.push_back(step);
            // Before the rename the name holds the earlier estimate, whole.
            if (step != ResultFileStep::AfterRename) {
                EXPECT_EQ(before, readFile(parameters(1)));
            }
            return step != c.step;
        });
        testing::internal::CaptureStderr();
        const std::string out = estimate(1);
        const std::string err = testing::internal::GetCapturedStderr();
        // Taken out before any check, so that no later write reaches a hook whose variables are
        // gone.
        korvane::setResultFileHook(nullptr);
        EXPECT_NE(std::string::npos, out.find(c.standardOutput + parameters(1) + "\n")) << out;
        EXPECT_NE(std::string::npos, err.find("The estimate of sample 1 ")) << err;
        EXPECT_NE(std::string::npos, err.find(std::string("(") + korvane::kInjectedFailure +
                                              "): " + parameters(1) + " is left as it was\n"))
            << err;
        ASSERT_FALSE(seen.empty());
        // The step made to fail is the last one seen, so the writing stopped there and did not go
        // on to the rename.
        EXPECT_EQ(c.step, seen.back());
        EXPECT_EQ(before, readFile(parameters(1)));
        EXPECT_TRUE(sampler.hasLostOutput());
        std::vector<std::string> leftovers;
        for (const auto& entry : std::filesystem::directory_iterator(estimates))
            if (entry.path().filename().string().find(".tmp.") != std::string::npos)
                leftovers.push_back(entry.path().string());
        // The text after << is evaluated on failure alone, so front() is not called on an empty
        // list.
        EXPECT_TRUE(leftovers.empty()) << leftovers.front();
    }
    // Without a failure the estimate is renamed into place and its directory
    // flushed.
    std::vector<ResultFileStep> seen;
    // Flushing the directory is reported with the directory's own path, so the filter lets that
    // through besides the parameter file.
    korvane::setResultFileHook([&](ResultFileStep step, const std::string& path) {
        if (path.find("/parameters2.txt") != std::string::npos || path == estimates)
            seen.push_back(step);
        return true;
    });
    estimate(2);
    korvane::setResultFileHook(nullptr);
    // The order matters: the contents are flushed before the rename, so that the name cannot come
    // to stand for unwritten data, and the directory is flushed after it to make the new name
    // last.
    EXPECT_EQ(
        (std::vector<ResultFileStep>{ResultFileStep::WriteTemporary, ResultFileStep::SyncTemporary,
                                     ResultFileStep::Rename, ResultFileStep::AfterRename,
                                     ResultFileStep::SyncDirectory}),
        seen);
    EXPECT_EQ(6u, readLines(parameters(2)).size());
    // A real failure gives its reason: a directory in the file's place.
    ASSERT_EQ(0, mkdir(parameters(3).c_str(), 0777));
    testing::internal::CaptureStderr();
    const std::string out = estimate(3);
    const std::string err = testing::internal::GetCapturedStderr();
    // Standard output keeps the general message, while the system's reason, that a directory is in
    // the way, goes to standard error.
    EXPECT_NE(std::string::npos, out.find("Can not open the file " + parameters(3) + "\n"));
    EXPECT_NE(std::string::npos,
              err.find(" could not be renamed to " + parameters(3) + " (Is a directory): "))
        << err;
}

// Drawing needs the fitted model alone, so generateSamples works without configure. Refitting
// needs the model type from the configuration, and without it the call prints one line, writes no
// estimate and marks the output as lost.
TEST_F(SamplerFrameworkTest, EstimateWithoutConfigurationWritesNothing) {
    ProbeSampler sampler;
    loadModel(sampler);
    const std::string samples = makeDirectory("samples");
    set_seed(2, 2);
    sampler.generateSamples(0, 0, samples.c_str(), 10);
    testing::internal::CaptureStdout();
    sampler.estimateSample(0, samples, samples, 10, true);
    EXPECT_EQ("The MODEL TYPE need to be specified!!!\n", testing::internal::GetCapturedStdout());
    EXPECT_FALSE(fileExists(samples + "/parameters0.txt"));
    EXPECT_TRUE(sampler.hasLostOutput());
}

}  // namespace
