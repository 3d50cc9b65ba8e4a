// The EM run started from a tau file and a beta file: the two formats, the
// messages of a run, and the handling of files that cannot be used.

#include <string>

#include <gtest/gtest.h>

#include "em/EMEngine.h"
#include "model/DataTypes.h"
#include "model/ModelTestSupport.h"
#include "model/signed/MMExcessTrustModel.h"

namespace {

using model_test::captureStdout;

// The cast in fitted() is unchecked, so it is valid only after a run under Model_Type 1, whose
// model is an MMExcessTrustModel. The returned reference points into the engine and must not
// outlive it.
struct TestableEngine : korvane::EMEngine {
    using EMEngine::model;
    korvane::MMExcessTrustModel& fitted() {
        return *static_cast<korvane::MMExcessTrustModel*>(model);
    }
};

// Three vertices, then one tie per line as two vertex numbers and a sign. The vertex count fixes
// how many rows a tau file must have: three.
const char* const kNetwork = "3\n0\t1\t1\n1\t0\t-1\n2\t0\t-1\n2\t1\t1\n";
const char* const kBeta =
    "alpha:\n0.25\t0.75\nexcessTrustTheta:\n0.5\t-0.5\nnegDenTheta:\n-1\n"
    "negRecTheta:\n0.3\nposRecTheta:\n0.2\n";

class InitializedEMTest : public model_test::ModelTest {
protected:
    // An engine with 2 classes on the small network and the given EM limit.
    void configure(TestableEngine& engine, int iterations) {
        // Written first because the conf file has to carry its path.
        const std::string network = writeScratch("network.txt", kNetwork);
        const std::string conf =
            writeScratch("conf.txt", "Model_Type\t1\nData_File\t" + network +
                                         "\nData_Format\t0\nDelim\t1\nMax_Num_Of_EM_Iterations\t" +
                                         std::to_string(iterations) + "\n");
        // K is no entry of the conf file. The value 2 matches the two columns of the tau files and
        // the two values each of alpha and excessTrustTheta.
        engine.setNumOfClasses(2);
        // What configure() prints is dropped here, so a test's own capture holds the output of
        // runInitializedEM() alone.
        captureStdout([&] { engine.configure(conf.c_str(), "\t"); });
    }
};

TEST_F(InitializedEMTest, ReadsTauRowsAndTheBetaPairsAsTheyStand) {
    TestableEngine engine;
    // With a limit of 0 no EM step changes the start, so the model can be compared with the file
    // contents.
    configure(engine, 0);
    // Doubled tabs count as one separator; values after the K-th are ignored.
    const std::string tau = writeScratch("tau.txt", "0.2\t\t0.8\n0.5\t0.5\t9\n\t1\t0\n");
    const std::string beta = writeScratch("beta.txt", kBeta);
    const std::string printed =
        captureStdout([&] { engine.runInitializedEM(tau.c_str(), beta.c_str()); });
    // The whole output is compared: nothing may follow the start message, which shows that no
    // iteration was made.
    EXPECT_EQ(
        "EMEngine::runInitializedEM\nMMExcessTrustModel::setModel()\n"
        "Number Of Vertices = 3\nNumber Of Classes = 2\nCreating parameter matrices\n"
        "Starting a EM run\n",
        printed);
    korvane::MMExcessTrustModel& model = engine.fitted();
    // Row 2 loses its third value, 9, because K = 2. Row 3 begins with a tab, which must not count
    // as an empty first value: it reads as 1 and 0.
    EXPECT_EQ(korvane::DoubleMatrix({{0.2, 0.8}, {0.5, 0.5}, {1, 0}}), model.tau);
    EXPECT_EQ(korvane::DoubleVector({0.25, 0.75}), model.alpha);
    EXPECT_EQ(korvane::DoubleVector({0.5, -0.5}), model.excessTrustTheta);
    EXPECT_EQ(-1, model.negDenTheta);
    EXPECT_EQ(0.3, model.negRecTheta);
    EXPECT_EQ(0.2, model.posRecTheta);
}

TEST_F(InitializedEMTest, EveryIterationReportsTauBoundAndParameters) {
    TestableEngine engine;
    configure(engine, 1);
    const std::string tau = writeScratch("tau.txt", "0.9\t0.1\n0.2\t0.8\n0.6\t0.4\n");
    const std::string beta = writeScratch("beta.txt", kBeta);
    const std::string printed =
        captureStdout([&] { engine.runInitializedEM(tau.c_str(), beta.c_str()); });
    // Iterations count from 0, so a limit of 1 gives only iteration 0. The text is searched as one
    // piece, which also fixes the order of the messages.
    EXPECT_NE(std::string::npos, printed.find("EM Iteration 0\nE Step 0\n"
                                              "MMExcessTrustModel::runFixedPointEstimationEStep()\n"
                                              "tau is not significantly changed!\n"))
        << printed;
    // A run that reports convergence need not print the bound and the parameters, so they are
    // demanded only when this message is absent.
    const bool converged =
        printed.find("alpha and pi are not significantly changed!") != std::string::npos;
    if (!converged) {
        EXPECT_NE(std::string::npos, printed.find("Current Lower Bound = ")) << printed;
        EXPECT_NE(std::string::npos, printed.find("excessTrustTheta: \n")) << printed;
        EXPECT_NE(std::string::npos, printed.find("posRecTheta: ")) << printed;
    }
}

// One start and its expected outcome: message is a part of the output, and runMade tells whether
// the run begins in spite of it.
struct UnusableStart {
    const char* name;
    const char* tau;   // nullptr: the file does not exist
    const char* beta;  // nullptr: the file does not exist
    const char* message;
    bool runMade;
};

class UnusableStartTest : public InitializedEMTest,
                          public testing::WithParamInterface<UnusableStart> {};

TEST_P(UnusableStartTest, IsReported) {
    const UnusableStart& start = GetParam();
    TestableEngine engine;
    configure(engine, 0);
    // path() only gives a name in the scratch directory. Nothing is written under it, so the
    // engine meets a file that does not exist.
    const std::string tau = start.tau ? writeScratch("tau.txt", start.tau) : path("no-tau.txt");
    const std::string beta =
        start.beta ? writeScratch("beta.txt", start.beta) : path("no-beta.txt");
    const std::string printed =
        captureStdout([&] { engine.runInitializedEM(tau.c_str(), beta.c_str()); });
    EXPECT_NE(std::string::npos, printed.find(start.message)) << printed;
    // Checked both ways: a refused start must not print the line, and a tolerated one must.
    EXPECT_EQ(start.runMade, printed.find("Starting a EM run") != std::string::npos) << printed;
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnusableStartTest,
    testing::Values(
        // A missing file leaves its values as the containers were made; the
        // run goes on.
        UnusableStart{"MissingTau", nullptr, kBeta, "Unable to open tau file ", true},
        UnusableStart{"MissingBeta", "0.5\t0.5\n0.5\t0.5\n0.5\t0.5\n", nullptr,
                      "Unable to open beta file ", true},
        // A short file would start the fit from zeros the caller did not
        // give: it is named and no run is made.
        UnusableStart{"TauWithTooFewRows", "0.5\t0.5\n", kBeta, "holds 1 rows, expected 3", false},
        UnusableStart{"TauRowWithOneValue", "0.5\t0.5\n0.5\n0.5\t0.5\n", kBeta,
                      "Line 2 of the tau file", false},
        UnusableStart{"BetaEndingEarly", "0.5\t0.5\n0.5\t0.5\n0.5\t0.5\n",
                      "alpha:\n0.5\t0.5\nexcessTrustTheta:\n", "ends before line 4", false},
        UnusableStart{"BetaWithOneProportion", "0.5\t0.5\n0.5\t0.5\n0.5\t0.5\n",
                      "alpha:\n1\nexcessTrustTheta:\n0\t0\nnegDenTheta:\n0\nnegRecTheta:\n0\n"
                      "posRecTheta:\n0\n",
                      "Line 2 of the beta file", false}),
    [](const testing::TestParamInfo<UnusableStart>& param) { return param.param.name; });

}  // namespace
