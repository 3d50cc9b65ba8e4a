// The ranges of the configuration values, in both configuration files: a
// value outside its range, one whose number overflows an int, nan or inf is
// refused before any work with a message naming the key, the range and the
// value, and status 255; values in range read as before (atoi/atof, text
// after the number ignored). Found by trying: Min_Tau 0, -1 or nan collapsed
// the fit to one class with status 0, and Max_Num_Of_EM_Iterations
// 2147483648 or -1 named the result files _-2147483648_.

#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "em/EMEngine.h"
#include "model/ModelTestSupport.h"
#include "var/signed/EfficientExcessTrustParametricBoostrapSampler.h"

namespace {

using model_test::captureStdout;
using model_test::withStdoutOnStderr;

// Gives the tests read access to two members the sampler does not expose publicly. The engine
// needs no such wrapper, because its values are read through settings().
struct OpenSampler : korvane::EfficientExcessTrustParametricBoostrapSampler {
    int emIterations() const { return maxNumOfEMIterations; }
    double tauFloor() const { return minTau; }
};

enum class File { Estimation, Bootstrap };

// One refused value. The texts are string literals, so the plain pointers stay valid for the whole
// test run.
struct RangeCase {
    const char* name;
    File file;
    // Appended after the valid settings of the file, so the cases for Delim, Data_Format and
    // Model_Type give a key a second time. The refusal must come although the first value was
    // good.
    const char* line;     // key, tab, value
    // Searched for within the output, so a fragment is enough. A pattern ending in "\n$" also
    // demands that nothing is printed after the message.
    const char* message;  // on standard error, a regular expression
};

// GoogleTest finds this function through the argument's type. Without it a failing case would be
// printed as raw bytes, including pointer values that say nothing to a reader.
void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.name;
}

// Three vertices, two classes: the floors must stay below 1/2.
const char* const kNetwork = "3\n0\t1\t1\n1\t0\t-1\n2\t0\t-1\n";
// The first line is the number of vertices and the second is K. With K = 2 the sampler's floors
// have the same upper bound, 1/2, as the engine's in these tests.
const char* const kFitted = "8\n2\n0.25\t0.75\n-0.3\t0.6\n-0.8\n0.5\n0.9\n";

// Writes the input files that the engine and the sampler need, so that a test supplies just the
// configuration line it is about. That line may hold several settings joined by line ends, or be
// empty.
class ConfigurationRangeTest : public model_test::ModelTest {
protected:
    // Writes the network first, because the configuration has to name its path. An empty line
    // leaves a blank last line in the file, which the reader has to accept.
    std::string estimationFile(const std::string& line) {
        const std::string network = writeScratch("network.txt", kNetwork);
        // Data_Format 0 is the sparse format and Delim 1 the tab, matching how kNetwork is
        // written. Changing one without the other would make the accepted cases fail.
        return writeScratch("conf.txt", "Model_Type\t1\nData_File\t" + network +
                                            "\nData_Format\t0\nDelim\t1\n" + line + "\n");
    }
    // Also writes the fitted model, but returns just the configuration's path. The caller reaches
    // the model through path("fitted.txt").
    std::string bootstrapFile(const std::string& line) {
        writeScratch("fitted.txt", kFitted);
        return writeScratch("boot.txt", "Model_Type\t2\n" + line + "\n");
    }
    // Configures as the program does: the engine with the command line's
    // class count set first, the sampler after reading its fitted model.
    void configureEngine(korvane::EMEngine& engine, const std::string& line) {
        const std::string file = estimationFile(line);
        // The upper bound of the floors is 1/K, so the expected messages depend on this count: K =
        // 2 gives the 0.5 they quote.
        engine.setNumOfClasses(2);
        engine.configure(file.c_str(), "\t");
    }
    // The fitted model has to be read before configure, since it supplies the K from which the
    // bound 1/K of the floors is formed.
    void configureSampler(OpenSampler& sampler, const std::string& line) {
        // Must come first: it also writes fitted.txt, which setParameters reads on the next line.
        const std::string file = bootstrapFile(line);
        sampler.setParameters(path("fitted.txt").c_str(), "\t");
        sampler.configure(file.c_str(), "\t");
    }
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// base beside the one the fixture already has.
class RefusedValueTest : public ConfigurationRangeTest,
                         public testing::WithParamInterface<RangeCase> {};

// Each case runs in a child process, so the exit with status 255 ends the child and not the test
// program. If the value were accepted, the block would run to its end and the death test would
// fail for want of an exit.
TEST_P(RefusedValueTest, StopsBeforeAnyWorkNamingKeyRangeAndValue) {
    const RangeCase& c = GetParam();
    EXPECT_EXIT(withStdoutOnStderr([&] {
                    if (c.file == File::Estimation) {
                        korvane::EMEngine engine;
                        configureEngine(engine, c.line);
                    } else {
                        OpenSampler sampler;
                        configureSampler(sampler, c.line);
                    }
                }),
                testing::ExitedWithCode(255), c.message);
}

// The edges are chosen with numbers: 0.5 is exactly 1/K and is refused because the bound is
// exclusive, 2147483648 is one above the largest int, and 99999999999999999999 does not fit 64
// bits either. 4294967297 is 2^32 + 1, whose low 32 bits are 1, an otherwise valid code. The name
// becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusedValueTest,
    testing::Values(
        RangeCase{"TauFloorZero", File::Estimation, "Min_Tau\t0",
                  "Min_Tau in the configuration file .*conf\\.txt must be a finite number greater "
                  "than 0 and less than 0\\.5 \\(1/K, for K = 2 classes\\), but is \"0\"\n$"},
        RangeCase{"TauFloorNegative", File::Estimation, "Min_Tau\t-1", "Min_Tau .* but is \"-1\""},
        RangeCase{"TauFloorNan", File::Estimation, "Min_Tau\tnan", "Min_Tau .* but is \"nan\""},
        RangeCase{"TauFloorInfinite", File::Estimation, "Min_Tau\tinf",
                  "Min_Tau .* but is \"inf\""},
        RangeCase{"TauFloorAtOneOverK", File::Estimation, "Min_Tau\t0.5",
                  "less than 0\\.5 \\(1/K, for K = 2 classes\\), but is \"0\\.5\""},
        RangeCase{"AlphaFloorAboveOneOverK", File::Estimation, "Min_Alpha\t0.6",
                  "Min_Alpha .* but is \"0\\.6\""},
        RangeCase{"IterationsOverflowAnInt", File::Estimation,
                  "Max_Num_Of_EM_Iterations\t2147483648",
                  "Max_Num_Of_EM_Iterations in the configuration file .*conf\\.txt must be an "
                  "integer from 0 to 2147483647, but is \"2147483648\"\n$"},
        RangeCase{"IterationsNegative", File::Estimation, "Max_Num_Of_EM_Iterations\t-1",
                  "Max_Num_Of_EM_Iterations .* but is \"-1\""},
        RangeCase{"EStepsNegative", File::Estimation, "Max_Num_Of_E_Steps\t-1",
                  "Max_Num_Of_E_Steps .*from 0 to 2147483647, but is \"-1\""},
        RangeCase{"EStepsFarBeyondAnInt", File::Estimation,
                  "Max_Num_Of_E_Steps\t99999999999999999999", "but is \"99999999999999999999\""},
        RangeCase{"TauPrecisionNegative", File::Estimation, "Tau_Precision\t-1e-3",
                  "Tau_Precision .* must be a finite number of at least 0, but is \"-1e-3\""},
        RangeCase{"ParamPrecisionOverflows", File::Estimation, "ParamPrecision\t1e999",
                  "ParamPrecision .* but is \"1e999\""},
        RangeCase{"ClassCountZero", File::Estimation, "Num_Of_Clusters\t0",
                  "Num_Of_Clusters .* from 1 to 2147483647, but is \"0\""},
        RangeCase{"RunCountNegative", File::Estimation, "Num_Of_EM_Runs\t-1",
                  "Num_Of_EM_Runs .* from 0 to 2147483647, but is \"-1\""},
        // atoi would wrap these to 1 (the tab code), 0 (sparse) and 1 (the
        // estimation model).
        RangeCase{"DelimWrapsToTab", File::Estimation, "Delim\t4294967297",
                  "Delim .* but is \"4294967297\""},
        RangeCase{"DataFormatWrapsToSparse", File::Estimation, "Data_Format\t4294967296",
                  "Data_Format .* but is \"4294967296\""},
        RangeCase{"ModelTypeWrapsToOne", File::Estimation, "Model_Type\t4294967297",
                  "Model_Type .* but is \"4294967297\"\n$"},
        RangeCase{"SamplerTauFloorZero", File::Bootstrap, "Min_Tau\t0",
                  "Min_Tau in the configuration file .*boot\\.txt must be a finite number "
                  "greater than 0 and less than 0\\.5 \\(1/K, for the K = 2 classes of the fitted "
                  "model\\), but is \"0\""},
        RangeCase{"SamplerAlphaFloorAtOneOverK", File::Bootstrap, "Min_Alpha\t0.5",
                  "Min_Alpha .* but is \"0\\.5\""},
        RangeCase{"SamplerIterationsOverflowAnInt", File::Bootstrap,
                  "Max_Num_Of_EM_Iterations\t2147483648", "but is \"2147483648\""},
        RangeCase{"SamplerEStepsNegative", File::Bootstrap, "Max_Num_Of_E_Steps\t-1",
                  "Max_Num_Of_E_Steps .* but is \"-1\""},
        RangeCase{"SamplerPrecisionNan", File::Bootstrap, "Tau_Precision\tnan",
                  "Tau_Precision .* at least 0, but is \"nan\""},
        RangeCase{"SamplerInitWrapsToZero", File::Bootstrap, "Randomized_Init\t4294967296",
                  "Randomized_Init .* but is \"4294967296\""}),
    [](const testing::TestParamInfo<RangeCase>& p) { return std::string(p.param.name); });

// After the echoed "(Min_Tau , 0)" the pattern allows just further lines starting with a
// parenthesis, then the two messages and the end. A progress line from loading the network, such
// as the vertex count, would break the match.
TEST_F(ConfigurationRangeTest, EveryRefusedValueIsNamedBeforeTheNetworkIsLoaded) {
    EXPECT_EXIT(withStdoutOnStderr([&] {
                    korvane::EMEngine engine;
                    // Both values are bad, so stopping at the first one would fail. The step
                    // count's message is expected first, although Min_Tau stands first in the
                    // file.
                    configureEngine(engine, "Min_Tau\t0\nMax_Num_Of_E_Steps\t-1");
                }),
                testing::ExitedWithCode(255),
                "\\(Min_Tau , 0\\)\n(\\([^\n]*\n)*Max_Num_Of_E_Steps [^\n]*\nMin_Tau [^\n]*\n$");
}

TEST_F(ConfigurationRangeTest, ValuesInRangeReadAsBefore) {
    // Each case sets one value; the other expectation is the engine's default, 30 iterations or a
    // floor of 1e-10. Changing a default therefore means changing this table.
    struct Accepted {
        const char* line;
        int iterations;
        double tauFloor;
    };
    const Accepted cases[] = {
        {"Max_Num_Of_EM_Iterations\t2147483647", 2147483647, 1e-10},
        {"Max_Num_Of_EM_Iterations\t0", 0, 1e-10},
        // Trailing text and a Windows line end's carriage return are ignored.
        {"Max_Num_Of_EM_Iterations\t30x", 30, 1e-10},
        {"Max_Num_Of_EM_Iterations\t12\r", 12, 1e-10},
        // Text without a number reads as 0, which is in range here.
        {"Max_Num_Of_EM_Iterations\tmany", 0, 1e-10},
        {"Min_Tau\t1e-300", 30, 1e-300},
        {"Min_Tau\t0.4999\r", 30, 0.4999},
    };
    for (const Accepted& c : cases) {
        // A fresh engine per case keeps a value set by one line from showing up in the next.
        korvane::EMEngine engine;
        captureStdout([&] { configureEngine(engine, c.line); });
        EXPECT_EQ(c.iterations, engine.settings().maxNumOfEMIterations) << c.line;
        // Exact comparison is intended: the text in the file and the literal in the table should
        // round to the same double.
        EXPECT_EQ(c.tauFloor, engine.settings().minTau) << c.line;
    }
    OpenSampler sampler;
    // Checks the sampler's own reading of the same keys: 0.4 lies below 1/2, and 0 is the lowest
    // iteration count allowed.
    captureStdout([&] { configureSampler(sampler, "Min_Tau\t0.4\nMax_Num_Of_EM_Iterations\t0"); });
    EXPECT_EQ(0.4, sampler.tauFloor());
    EXPECT_EQ(0, sampler.emIterations());
}

// ------------------------------------------------ the class count against N

TEST_F(ConfigurationRangeTest, ClassCountAboveTheVerticesIsRefusedAfterLoading) {
    // Set before configure, as the program does, and set after it.
    EXPECT_EXIT(withStdoutOnStderr([&] {
                    korvane::EMEngine engine;
                    // configureEngine is not used here because it would set two classes; this case
                    // needs 4 in place before configure.
                    const std::string file = estimationFile("");
                    // One more than the three vertices. The expected output has the vertex count
                    // before the refusal, since the limit is not known until the network is
                    // loaded.
                    engine.setNumOfClasses(4);
                    engine.configure(file.c_str(), "\t");
                }),
                testing::ExitedWithCode(255),
                "The number of vertices is 3\n(.*\n)*The number of classes K must be from 1 to 3 "
                "\\(the number of vertices of the network\\), but is 4\n$");
    EXPECT_EXIT(withStdoutOnStderr([&] {
                    korvane::EMEngine engine;
                    // Three classes for three vertices is still in range, so the refusal has to
                    // come from the later call with 5.
                    configureEngine(engine, "Num_Of_Clusters\t3");
                    engine.setNumOfClasses(5);
                }),
                testing::ExitedWithCode(255), "must be from 1 to 3 .*but is 5\n$");
    // The floors were in range for the count configured, not for this one.
    EXPECT_EXIT(withStdoutOnStderr([&] {
                    korvane::EMEngine engine;
                    configureEngine(engine, "Min_Tau\t0.4");
                    // 0.4 passed configure with K = 2, as it is below 0.5. Three classes lower the
                    // bound to 0.333333, so the setter has to check the floor again.
                    engine.setNumOfClasses(3);
                }),
                testing::ExitedWithCode(255),
                "Min_Tau must be less than 0\\.333333 \\(1/K, for K = 3 classes\\), but is 0\\.4");
    // The upper end is inclusive: K = 3 equals the number of vertices and is accepted, with the
    // floors left at their defaults.
    korvane::EMEngine fits;
    captureStdout([&] { configureEngine(fits, ""); });
    fits.setNumOfClasses(3);
    EXPECT_EQ(3, fits.getNumOfClasses());
}

}  // namespace
