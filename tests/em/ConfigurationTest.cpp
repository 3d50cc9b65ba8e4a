// The configuration file (line format, conversions, echo) and the engine's
// configure step: settings and defaults, what reaches the model, and the
// orderly stops for unusable configurations and networks.

#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "em/EMEngine.h"
#include "model/DataTypes.h"
#include "model/ModelTestSupport.h"
#include "model/signed/MMExcessTrustModel.h"
#include "util/ConfigurationFile.h"

namespace {

using korvane::ConfigurationFile;

using model_test::captureStdout;
using model_test::withStdoutOnStderr;

// The engine with its settings opened.
struct TestableEngine : korvane::EMEngine {
    using EMEngine::model;
    using EMEngine::numOfClasses;
    using EMEngine::numOfEMRuns;

    // Call this only after configure() has created the model: the cast is not checked at run time,
    // and the pointer is dereferenced at once.
    korvane::MMExcessTrustModel& fitted() {
        return *static_cast<korvane::MMExcessTrustModel*>(model);
    }
};

// The first line gives the number of vertices, 3; each further line is one tie of three fields
// separated by tabs. The values that arrive at vertex 0 add up to -2 and those at vertex 1 to 1,
// which the excess trust degrees are checked against below.
const char* const kNetwork = "3\n0\t1\t1\n1\t0\t-1\n2\t0\t-1\n";

// Gives each test a small network file that can be estimated, so that a test's own text only has
// to hold the lines it is about.
class ConfigurationTest : public model_test::ModelTest {
protected:
    void SetUp() override {
        // The base class is set up first, before its scratch file helper is used.
        ModelTest::SetUp();
        network = writeScratch("network.txt", kNetwork);
    }

    // The data lines every usable configuration needs.
    std::string dataLines() const {
        // Delim 1 selects the tab, which is what kNetwork is separated by. The text ends with a
        // line end, so a test can put more lines behind it.
        return "Data_File\t" + network + "\nData_Format\t0\nDelim\t1\n";
    }

    // Reads text as a configuration file and returns what was printed.
    std::string read(ConfigurationFile& config, const std::string& text) {
        const std::string file = writeScratch("config.txt", text);
        // The file has the name config.txt in the scratch directory, so a test can work out the
        // echoed path with path("config.txt").
        return captureStdout([&] { config.read(file.c_str(), "\t"); });
    }

    // Like read(), but through the engine, which also creates the model and loads the network.
    // Text that the engine refuses would end the test program itself, so such cases belong in
    // ConfigurationDeathTest.
    std::string configure(TestableEngine& engine, const std::string& text) {
        const std::string file = writeScratch("config.txt", text);
        return captureStdout([&] { engine.configure(file.c_str(), "\t"); });
    }

    std::string network;
};

// ------------------------------------------------------------ line format

struct LineCase {
    // Also becomes the last part of the test's name, so it has to be unique in the list and made
    // of letters, digits and underscores.
    const char* name;
    const char* text;
    const char* key;
    // Kept apart from the value, so that a key that is not there can be told from one with an
    // empty value. Cases where it is false expect an empty text.
    bool present;
    const char* value;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

// Combines the scratch files of ConfigurationTest with one LineCase per test, so each line form
// passes or fails on its own.
class ConfigurationLineTest : public ConfigurationTest,
                              public testing::WithParamInterface<LineCase> {};

// Checks both has() and text() for one key after reading the case's text. Only the key named in
// the case is looked at; other entries the text may produce are not.
TEST_P(ConfigurationLineTest, KeyAndValueAreTheFirstTwoTabSeparatedFields) {
    const LineCase& c = GetParam();
    ConfigurationFile config;
    read(config, c.text);
    EXPECT_EQ(c.present, config.has(c.key));
    EXPECT_EQ(c.value, config.text(c.key));
}

// Two of the cases read the same text, "Min_Tau \t1e-8": one shows that Min_Tau stays absent, the
// other that the value is stored under the key with its trailing blank. "Min_Tau\t\t1e-8\tword"
// shows that a run of tabs separates only once and that a third field is dropped.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigurationLineTest,
    testing::Values(
        LineCase{"DoubleTabAndExtraField", "Min_Tau\t\t1e-8\tword\n", "Min_Tau", true, "1e-8"},
        LineCase{"BlankInsteadOfTabIsOneToken", "Min_Tau 1e-8\n", "Min_Tau", false, ""},
        LineCase{"BlanksStayInTheValue", "Data_File\tmy network.txt\n", "Data_File", true,
                 "my network.txt"},
        LineCase{"TrailingBlankMakesAnotherKey", "Min_Tau \t1e-8\n", "Min_Tau", false, ""},
        LineCase{"TrailingBlankKeyIsStored", "Min_Tau \t1e-8\n", "Min_Tau ", true, "1e-8"},
        LineCase{"KeysAreCaseSensitive", "min_tau\t1e-8\n", "Min_Tau", false, ""},
        LineCase{"LaterLineReplacesEarlier", "Max_Num_Of_E_Steps\t5\nMax_Num_Of_E_Steps\t7\n",
                 "Max_Num_Of_E_Steps", true, "7"},
        LineCase{"LeadingTabIsIgnored", "\tSEED_1\t9\n", "SEED_1", true, "9"},
        LineCase{"LastLineWithoutLineEnd", "SEED_1\t9\nSEED_2\t8", "SEED_2", true, "8"},
        LineCase{"CarriageReturnOfAWindowsLineEndIsNoPartOfTheValue", "SEED_1\t9\r\n", "SEED_1",
                 true, "9"},
        LineCase{"EmptyLinesAreIgnored", "\n\nSEED_1\t9\n\n", "SEED_1", true, "9"}),
    [](const testing::TestParamInfo<LineCase>& p) { return std::string(p.param.name); });

// A conversion takes the number a value starts with and ignores what follows. The default given in
// the call stands in only for an absent key, never for a value that holds no number.
TEST_F(ConfigurationTest, ValuesConvertByTheirLeadingNumber) {
    ConfigurationFile config;
    read(config, "Word\tmany\nTrailing\t12abc\nSpaced\t 7\nReal\t2.5e-3x\nNegative\t-4\n");
    EXPECT_EQ(0, config.integer("Word", 30));  // present: 0, not the default
    EXPECT_EQ(0.0, config.real("Word", 1e-10));
    EXPECT_EQ(12, config.integer("Trailing", 0));
    EXPECT_EQ(7, config.integer("Spaced", 0));
    EXPECT_EQ(2.5e-3, config.real("Real", 0));
    // The same text, 2.5e-3x, read as an integer stops at the point and gives 2, not the rounded
    // real value.
    EXPECT_EQ(2, config.integer("Real", 0));
    EXPECT_EQ(-4, config.integer("Negative", 0));
    EXPECT_EQ(30, config.integer("Absent", 30));
    EXPECT_EQ(1e-10, config.real("Absent", 1e-10));
}

// The expected text is the whole output, so an extra line or a changed order fails. Byte order
// puts Max_Num_Of_EM_Iterations before Max_Num_Of_E_Steps, because "M" comes before the
// underscore.
TEST_F(ConfigurationTest, EchoListsEveryEntryOnceInByteOrderOfTheKeys) {
    ConfigurationFile config;
    const std::string file = path("config.txt");
    const std::string printed =
        read(config,
             "Max_Num_Of_E_Steps\t5\nDelim\t1\nUnknown_Key\tx\nData_Format\t0\n"
             "Max_Num_Of_EM_Iterations\t9\nData_File\tnet.txt\nMin_Tau \t1e-8\n"
             "Max_Num_Of_E_Steps\t7\n");
    // Max_Num_Of_E_Steps is given twice and appears once, with the later 7. "(Min_Tau  , 1e-8)"
    // has two blanks before the comma: one belongs to the key, the other to the echo's format.
    EXPECT_EQ("The configuration file is " + file +
                  "\n(Data_File , net.txt)\n(Data_Format , 0)\n(Delim , 1)\n"
                  "(Max_Num_Of_EM_Iterations , 9)\n(Max_Num_Of_E_Steps , 7)\n"
                  "(Min_Tau  , 1e-8)\n(Unknown_Key , x)\n",
              printed);
}

// At this level a missing file is no reason to stop: read() prints a message and returns with no
// entries. It is the engine's configure() that ends the program, as the death tests below check.
TEST_F(ConfigurationTest, UnreadableFileGivesNoEntries) {
    ConfigurationFile config;
    const std::string missing = path("missing.txt");
    const std::string printed = captureStdout([&] { config.read(missing.c_str(), "\t"); });
    EXPECT_EQ("The configuration file is " + missing + "\ncan not read the configuration file\n",
              printed);
    EXPECT_FALSE(config.has("Model_Type"));
}

// -------------------------------------------------------- engine settings

TEST_F(ConfigurationTest, EngineDefaultsAndTheModelsShare) {
    // The text gives only the model type and the data lines, so the class count, seeds, runs,
    // limits and precisions checked below are all defaults.
    TestableEngine engine;
    const std::string printed = configure(engine, "Model_Type\t1\n" + dataLines());
    // Fatal, because the checks below read through this pointer.
    ASSERT_NE(nullptr, engine.model);
    EXPECT_EQ(korvane::NR_MM_EXCESS_TRUST_GRAPH, engine.settings().modelType);
    EXPECT_EQ(2, engine.numOfClasses);
    EXPECT_EQ(2u, engine.model->numOfClasses);
    EXPECT_EQ(45, engine.settings().seed1);
    EXPECT_EQ(345, engine.settings().seed2);
    EXPECT_EQ(1, engine.numOfEMRuns);
    EXPECT_EQ(30, engine.settings().maxNumOfEMIterations);
    EXPECT_EQ(30, engine.settings().maxNumOfESteps);
    EXPECT_EQ(1e-10, engine.settings().minTau);
    EXPECT_EQ(1e-10, engine.settings().minAlpha);
    EXPECT_EQ(1e-10, engine.settings().tauPrecision);
    EXPECT_EQ(1e-10, engine.settings().paramPrecision);
    // The two minima are checked a second time in the model, since a default that stayed in the
    // settings would not reach the estimation there.
    EXPECT_EQ(1e-10, engine.model->getMinTau());
    EXPECT_EQ(1e-10, engine.model->getMinAlpha());
    // The network is loaded into the model.
    EXPECT_EQ(3u, engine.model->numOfVertices);
    // The sums of the values each vertex receives: vertex 0 gets -1 from 1 and -1 from 2, vertex 1
    // gets 1 from 0, and vertex 2 gets nothing.
    EXPECT_EQ(korvane::DoubleVector({-2, 1, 0}), engine.fitted().excessTrustDegrees);
    // Echo, then the model, then the loader's messages.
    EXPECT_EQ(0u, printed.find("The configuration file is " + path("config.txt") +
                               "\n(Data_File , " + network +
                               ")\n(Data_Format , 0)\n(Delim , 1)\n(Model_Type , 1)\n"
                               "Creating NRMMExcessTrustModel\nThe network data file is " +
                               network + "\n"))
        << printed;
}

// Every value differs from its default and from the others, so two keys that were mixed up would
// show. The text also carries some odd line forms through the engine: a repeated key, a double tab
// with an extra field, and a word where a number belongs.
TEST_F(ConfigurationTest, EngineTakesEachSettingFromItsKey) {
    TestableEngine engine;
    configure(engine, "Model_Type\t1\n" + dataLines() +
                          "Num_Of_Clusters\t3\nSEED_1\t11\nSEED_2\t12\nNum_Of_EM_Runs\t4\n"
                          "Max_Num_Of_EM_Iterations\tmany\n"
                          "Max_Num_Of_E_Steps\t5\nMax_Num_Of_E_Steps\t7\n"
                          "Min_Tau\t\t1e-8\tword\nMin_Alpha\t1e-7\nTau_Precision\t1e-6\n"
                          "ParamPrecision\t1e-5\n");
    EXPECT_EQ(3, engine.numOfClasses);
    EXPECT_EQ(3u, engine.model->numOfClasses);
    EXPECT_EQ(11, engine.settings().seed1);
    EXPECT_EQ(12, engine.settings().seed2);
    EXPECT_EQ(4, engine.numOfEMRuns);
    // "many" converts to 0, which replaces the default of 30 because the key is present.
    EXPECT_EQ(0, engine.settings().maxNumOfEMIterations);
    EXPECT_EQ(7, engine.settings().maxNumOfESteps);
    EXPECT_EQ(1e-8, engine.settings().minTau);
    EXPECT_EQ(1e-8, engine.model->getMinTau());
    EXPECT_EQ(1e-7, engine.settings().minAlpha);
    EXPECT_EQ(1e-7, engine.model->getMinAlpha());
    EXPECT_EQ(1e-6, engine.settings().tauPrecision);
    EXPECT_EQ(1e-5, engine.settings().paramPrecision);
}

// Neither line yields the key the engine asks for: "Min_Tau 1e-8" has no tab and so gives no
// entry, while "Min_Alpha \t1e-3" is stored under a key that ends in a blank.
TEST_F(ConfigurationTest, MisformedKeyLinesLeaveTheDefaults) {
    TestableEngine engine;
    const std::string printed =
        configure(engine, "Model_Type\t1\n" + dataLines() + "Min_Tau 1e-8\nMin_Alpha \t1e-3\n");
    EXPECT_EQ(1e-10, engine.settings().minTau);
    EXPECT_EQ(1e-10, engine.settings().minAlpha);
    // The echo is where the two cases differ: the key with the blank is listed, with two blanks
    // before the comma, and the line without a tab is not listed at all.
    EXPECT_NE(std::string::npos, printed.find("\n(Min_Alpha  , 1e-3)\n")) << printed;
    EXPECT_EQ(std::string::npos, printed.find("(Min_Tau")) << printed;
}

// The data file line has a third field, so that its carriage return falls behind the path instead
// of at the end of it. The number lines end directly in the carriage return.
TEST_F(ConfigurationTest, CarriageReturnLineEndsStillConvertNumbers) {
    TestableEngine engine;
    configure(engine, "Model_Type\t1\r\nData_File\t" + network +
                          "\tpath ends here\r\nData_Format\t0\r\nDelim\t1\r\n"
                          "Max_Num_Of_E_Steps\t7\r\nMin_Tau\t1e-8\r\n");
    EXPECT_EQ(7, engine.settings().maxNumOfESteps);
    EXPECT_EQ(1e-8, engine.settings().minTau);
    // Three ties loaded show that the path and the Delim code both came through intact.
    EXPECT_EQ(3u, engine.model->numOfEdges);
}

// The expected count is 3 in every case, as each of these codes reads the blank-separated file.
// Delim 1 cannot stand here, because with such a file it ends the program;
// NetworkThatCannotBeEstimatedEndsTheProgram covers it.
struct DelimCase {
    const char* name;
    // A whole configuration line with its line end, or an empty text for a configuration without a
    // Delim line.
    const char* delimLine;
    uint32_t edges;  // of a blank-separated file with three ties
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const DelimCase& c, std::ostream* os) {
    *os << c.name;
}

class DelimTest : public ConfigurationTest, public testing::WithParamInterface<DelimCase> {};

// Does not use dataLines(), which would bring in the tab-separated network and its Delim 1.
TEST_P(DelimTest, OnlyOneSelectsTheTab) {
    const std::string blankNetwork = writeScratch("blank.txt", "3\n0 1 1\n1 0 -1\n2 0 -1\n");
    TestableEngine engine;
    configure(engine, "Model_Type\t1\nData_File\t" + blankNetwork + "\nData_Format\t0\n" +
                          GetParam().delimLine);
    EXPECT_EQ(GetParam().edges, engine.model->numOfEdges);
}

INSTANTIATE_TEST_SUITE_P(Codes, DelimTest,
                         testing::Values(DelimCase{"Absent", "", 3},
                                         DelimCase{"Blank", "Delim\t0\n", 3},
                                         DelimCase{"OtherCode", "Delim\t2\n", 3}),
                         [](const testing::TestParamInfo<DelimCase>& p) {
                             return std::string(p.param.name);
                         });

// A count set by the caller beforehand takes precedence over the file: 3 stays although
// Num_Of_Clusters says 1.
TEST_F(ConfigurationTest, ClassCountSetBeforeConfigureWinsAndLaterCountsReachTheModel) {
    TestableEngine engine;
    engine.setNumOfClasses(3);
    configure(engine, "Model_Type\t1\n" + dataLines() + "Num_Of_Clusters\t1\n");
    EXPECT_EQ(3, engine.getNumOfClasses());
    EXPECT_EQ(3u, engine.model->numOfClasses);

    // As the driver does after configure: the loaded model takes the new count.
    engine.setNumOfClasses(2);
    EXPECT_EQ(2u, engine.model->numOfClasses);
    // The size of alpha is looked at only after setModel(), to show that the new count of 2 is
    // also the one the parameters are laid out with. The capture keeps what it prints out of the
    // test log.
    captureStdout([&] { engine.model->setModel(); });
    EXPECT_EQ(2u, engine.fitted().alpha.size());
}

// ------------------------------------------------------------- the stops

class ConfigurationDeathTest : public ConfigurationTest {
protected:
    // Configures a fresh engine from text, with standard output on standard
    // error so that the death test can match it.
    void configureOnStderr(const std::string& text) {
        // Called inside EXPECT_EXIT, this runs in a child process, so the engine's exit ends only
        // the child and the test goes on to its next check.
        const std::string file = writeScratch("config.txt", text);
        withStdoutOnStderr([&] {
            TestableEngine engine;
            engine.configure(file.c_str(), "\t");
        });
    }
};

// The patterns are searched for anywhere in the child's output, so the echo before them can be
// left out. The closing $ of the first one also rules out any output after the explanation.
TEST_F(ConfigurationDeathTest, MissingOrOtherModelTypeEndsTheProgram) {
    // The line that standard output has always had (here merged into standard
    // error, where it is written too), then what was found and is needed.
    EXPECT_EXIT(configureOnStderr(dataLines()), testing::ExitedWithCode(255),
                "\\(Delim , 1\\)\nNeed to specify the model type\\. I am quitting now!\n"
                "Need to specify the model type\\. I am quitting now!\n"
                "The configuration file .*config\\.txt has no Model_Type line, but the "
                "estimation \\(modes 0, 1 and 3\\) needs Model_Type 1\n$");
    // Model_Type 2 is a known type, but one for another mode, so the message has to say which mode
    // it belongs to instead of calling it absent.
    EXPECT_EXIT(configureOnStderr("Model_Type\t2\n" + dataLines()), testing::ExitedWithCode(255),
                "Need to specify the model type\\. I am quitting now!\n.*gives Model_Type 2, but "
                "the estimation \\(modes 0, 1 and 3\\) needs Model_Type 1 \\(2 is the "
                "configuration of the bootstrap, mode 2\\)");
    // configureOnStderr() writes the file it configures from, so a file that does not exist needs
    // its own call. The reason for the failed read has to come before the complaint about the
    // model type, which is only its consequence.
    const std::string missing = path("missing.txt");
    EXPECT_EXIT(withStdoutOnStderr([&] {
                    TestableEngine engine;
                    engine.configure(missing.c_str(), "\t");
                }),
                testing::ExitedWithCode(255),
                "can not read the configuration file\nThe configuration file .*missing\\.txt "
                "cannot be read: No such file or directory\nNeed to specify the model type");
}

// Each configuration lacks one of the two data keys, first Data_Format, then Data_File. The
// model's creation message in the pattern fixes the order: the model type is dealt with before the
// data keys.
TEST_F(ConfigurationDeathTest, MissingDataKeysEndTheProgramAfterTheModelIsCreated) {
    EXPECT_EXIT(configureOnStderr("Model_Type\t1\nData_File\t" + network + "\n"),
                testing::ExitedWithCode(255),
                "Creating NRMMExcessTrustModel\nNo data available\\. I am quitting now!\n.*"
                "must name the network: Data_Format is missing");
    EXPECT_EXIT(configureOnStderr("Model_Type\t1\nData_Format\t0\n"), testing::ExitedWithCode(255),
                "Creating NRMMExcessTrustModel\nNo data available\\. I am quitting now!");
}

TEST_F(ConfigurationDeathTest, NetworkThatCannotBeEstimatedEndsTheProgram) {
    const std::string missing = path("missing.txt");
    // A missing file is reported three times, from the loader's short line to the engine's
    // conclusion, and the pattern holds them in that order.
    EXPECT_EXIT(configureOnStderr("Model_Type\t1\nData_Format\t0\nData_File\t" + missing + "\n"),
                testing::ExitedWithCode(255),
                "Unable to open file .*missing\\.txt\nThe network file .*missing\\.txt cannot be "
                "opened: No such file or directory\nThe network in .*missing\\.txt cannot be "
                "estimated");
    // An empty name gives the scratch directory itself, a path that exists but holds no network.
    EXPECT_EXIT(configureOnStderr("Model_Type\t1\nData_Format\t0\nData_File\t" + path("") + "\n"),
                testing::ExitedWithCode(255),
                "The network file .* is a directory: Data_File must name the network file");
    // The file can be read, but its first line promises 0 vertices, so there is nothing to
    // estimate.
    const std::string empty = writeScratch("empty.txt", "0\n");
    EXPECT_EXIT(configureOnStderr("Model_Type\t1\nData_Format\t0\nData_File\t" + empty + "\n"),
                testing::ExitedWithCode(255), "cannot be estimated.*I am quitting now!");
    // Delim 1 selects the tab: a blank-separated file then has no line of
    // three fields, and estimating it as a network without ties would pass
    // the wrong Delim off as a result.
    const std::string blank = writeScratch("blank.txt", "3\n0 1 1\n1 0 -1\n2 0 -1\n");
    EXPECT_EXIT(
        configureOnStderr("Model_Type\t1\nData_Format\t0\nDelim\t1\nData_File\t" + blank + "\n"),
        testing::ExitedWithCode(255),
        "Skipped 3 lines that do not hold 3 fields separated by a tab \\(lines 2, 3, 4\\)"
        ".*No tie could be read.*cannot be estimated");
}

// The other lines are complete, so the class count is the only thing left to refuse. The message
// has to quote the value as written, together with the accepted range.
TEST_F(ConfigurationDeathTest, NegativeClassCountEndsTheProgram) {
    EXPECT_EXIT(configureOnStderr("Model_Type\t1\nNum_Of_Clusters\t-1\n" + dataLines()),
                testing::ExitedWithCode(255),
                "Num_Of_Clusters in the configuration file .*config\\.txt must be an integer "
                "from 1 to 2147483647, but is \"-1\"");
}

}  // namespace
